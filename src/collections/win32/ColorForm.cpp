#include "collections/win32/ColorForm.h"

#include "forms/win32/ApplicationHelp.h"

using I = TColorFormId;

TfrmColor::TfrmColor(HWND owner, TColorFormModel::TMode mode, const std::string& comment,
                     const TSpaceColor& start)
    : TColorControlsForm<TColorFormId>(ColorFormRows(), {}), model_(mode, comment, start) {
    const int caption = mode == TColorFormModel::TMode::Add ? kMsgAddColorCaption : kMsgEditColorCaption;
    CreateColorDialog("TfrmColor", kColorFormName, DialogMessage(caption), owner, ColorFormClient(),
                      LayoutColorForm());
    SendMessageA(Control(I::edtBrightness), EM_LIMITTEXT, kComponentMaxLength, 0);
    SetScrollRange(I::scrBrightness, 0, kBrightnessMax);
    ConnectColorControls(model_, [this](const TDialogActions&) { ShowBrightness(); });
    OnChange(I::edtBrightness, [this] {
        const std::string text = WindowText(Control(I::edtBrightness));
        Run([this, &text] { return model_.BrightnessTextChanged(text); });
    });
    OnChange(I::scrBrightness, [this] {
        const int pos = ScrollPos(I::scrBrightness);
        Run([this, pos] { return model_.BrightnessSliderMoved(pos); });
    });
    OnClick(I::btOk, [this] { btOkClick(); });
    OnClick(I::btCancel, [this] { EndModal(TModalResult::Cancel); });
    OnClick(I::btHelp, [] {
        if (ApplicationHelp()) ApplicationHelp()(TColorFormModel::HelpContext());
    });
    SetEnabled(I::btHelp, static_cast<bool>(ApplicationHelp()));
    SetText(I::Memo, model_.Comment());
    ShowColorControls();
    ShowBrightness();
}

void TfrmColor::ShowBrightness() {
    const bool was = writing_;
    writing_ = true;
    SetText(I::edtBrightness, model_.BrightnessText());
    SetScrollPos(I::scrBrightness, model_.BrightnessPosition());
    writing_ = was;
}

void TfrmColor::btOkClick() {
    std::string comment;
    if (!TypedText(I::Memo, comment)) return;
    result_ = model_.Ok(comment);
    EndModal(TModalResult::Ok);
}
