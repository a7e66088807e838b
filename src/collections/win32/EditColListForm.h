#pragma once
// The point-list dialog (TfrmEditColList): edits the white or the black point list. The handlers
// of its table (collections/ColorForms.h) over TEditColListModel.

#include <string>

#include "collections/EditColListModel.h"
#include "collections/win32/ColorControls.h"
#include "engine/MyLists.h"

class TfrmEditColList : public TColorControlsForm<TEditColListId> {
  public:
    // On OK `list` takes the dialog's points; on Cancel it stays as it was.
    TfrmEditColList(HWND owner, const std::string& caption, TSpaceColorList& list, uint32_t imageKind);

    const TEditColListModel& Model() const { return model_; }

  protected:
    bool PaintChild(uint16_t index, HDC dc) override;

  private:
    void Done(const TDialogActions& a);
    void FillList();
    void btOkClick();

    TSpaceColorList& list_;
    TEditColListModel model_;
};
