#pragma once
// TfrmColor without a window: the dialog that adds or edits one colour of the collection. The
// form captions its controls from Texts(), limits the boxes to kComponentMaxLength characters,
// routes rgColorSpace, the component boxes and sliders, edtBrightness and scrBrightness to the
// handlers below, writes the controls back from the model after each call (see
// TColorControlsModel), and on OK hands Ok() to the caller. Help opens HelpContext().

#include <string>
#include <vector>

#include "collections/ColorControlsModel.h"

inline constexpr int kMsgAddColorCaption = 11;
inline constexpr int kMsgEditColorCaption = 12;
inline constexpr int kMsgCommentLabel = 38;
inline constexpr int kMsgColorSpaceColor = 39;
inline constexpr int kMsgBrightnessLabel = 40;
inline constexpr int kColorFormHelpContext = 1;
inline constexpr int kBrightnessMax = 255;

// Largest of R, G and B of a stored colour taken as RGB.
int Brightness(const TSpaceColor& stored);
// Each of R, G and B times v / m (m the brightness), to nearest with ties to even; black becomes
// (v, v, v). The fourth component is kept.
TSpaceColor ScaleBrightness(const TSpaceColor& rgbStored, int v);

struct TColorFormResult {
    TSpaceColor color; // stored form
    std::string comment;
};

class TColorFormModel : public TColorControlsModel {
  public:
    enum class TMode { Add, Edit };
    // `start` in stored form. In edit mode only the item of the colour's own model stays enabled.
    TColorFormModel(TMode mode, const std::string& comment, const TSpaceColor& start);

    TMode Mode() const { return mode_; }
    const std::string& Comment() const { return comment_; } // the memo's start text
    static std::vector<TControlText> Texts(TMode mode);
    static int HelpContext() { return kColorFormHelpContext; }

    const std::string& BrightnessText() const { return brightnessText_; }
    int BrightnessPosition() const { return brightnessPos_; }

    TDialogActions BrightnessTextChanged(const std::string& text);
    TDialogActions BrightnessSliderMoved(int pos);

    // The colour converted back to stored form, and the memo's text.
    TColorFormResult Ok(const std::string& memo) const { return {CurrentStored(), memo}; }

  private:
    void ComponentStored() override;
    TDialogActions ApplyBrightness(int v);

    TMode mode_;
    std::string comment_;
    std::string brightnessText_;
    int brightnessPos_ = 0;
    // The colour as RGB (stored form) that brightness changes scale. It is taken again after
    // every change that does not come from the brightness controls, so moving the brightness
    // down to black and back up returns the colour the user had.
    TSpaceColor base_;
    bool fromBrightness_ = false;
};
