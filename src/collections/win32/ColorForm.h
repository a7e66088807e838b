#pragma once
// The colour dialog (TfrmColor): adds or edits one colour of the collection. The handlers of its
// table (collections/ColorForms.h) over TColorFormModel.

#include <memory>
#include <string>

#include "collections/ColorFormModel.h"
#include "collections/win32/ColorControls.h"

class TfrmColor : public TColorControlsForm<TColorFormId> {
  public:
    // `start` in stored form.
    TfrmColor(HWND owner, TColorFormModel::TMode mode, const std::string& comment, const TSpaceColor& start);

    const TColorFormModel& Model() const { return model_; }
    // After OK: the colour in stored form and the memo's text.
    const TColorFormResult& Result() const { return result_; }

  protected:
    bool PaintChild(uint16_t index, HDC dc) override { return PaintColorBox(index, dc); }

  private:
    void ShowBrightness();
    void btOkClick();

    TColorFormModel model_;
    TColorFormResult result_;
};
