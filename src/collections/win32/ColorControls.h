#pragma once
// What TfrmColor and TfrmEditColList share on the window side: creating the dialog frame,
// connecting the colour controls of their tables to TColorControlsModel and writing the
// controls back from it after each call.

#include <windows.h>

#include <functional>
#include <string>

#include "collections/ColorControlsModel.h"
#include "collections/ColorForms.h"
#include "forms/win32/Form.h"
#include "localization/Language.h"
#include "localization/LanguageChoice.h"

std::string DialogMessage(int n);

template <class Id> class TColorControlsForm : public TFormOf<Id> {
  public:
    using TFormOf<Id>::TFormOf;
    // The beeps the dialog gave for bad input.
    int Beeps() const { return beeps_; }

  protected:
    using F = TFormOf<Id>;
    // The controls' handlers; `run` calls the model and returns its actions.
    void ConnectColorControls(TColorControlsModel& model, std::function<void(const TDialogActions&)> done) {
        controls_ = &model;
        done_ = std::move(done);
        F::OnClick(Id::rbtRGB, [this] { Run([this] { return controls_->ItemClicked(0); }); });
        F::OnClick(Id::rbtCMYK, [this] { Run([this] { return controls_->ItemClicked(1); }); });
        for (int i = 0; i < 4; ++i) {
            SendMessageA(F::Control(CompBox<Id>(i)), EM_LIMITTEXT, kComponentMaxLength, 0);
            F::OnChange(CompBox<Id>(i), [this, i] {
                const std::string text = WindowText(F::Control(CompBox<Id>(i)));
                Run([this, i, &text] { return controls_->ComponentTextChanged(i, text); });
            });
            F::OnChange(CompSlider<Id>(i), [this, i] {
                const int pos = F::ScrollPos(CompSlider<Id>(i));
                Run([this, i, pos] { return controls_->SliderMoved(i, pos); });
            });
        }
    }
    // Runs a call of the model unless the dialog is writing its own controls, then shows.
    void Run(const std::function<TDialogActions()>& call) {
        if (writing_) return;
        const TDialogActions a = call();
        if (a.beep) {
            ++beeps_;
            MessageBeep(MB_OK);
        }
        ShowColorControls();
        if (done_) done_(a);
    }
    void ShowColorControls() {
        const bool was = writing_;
        writing_ = true;
        for (int i = 0; i < 4; ++i) {
            const TComponentView& v = controls_->Component(i);
            F::SetText(CompLetter<Id>(i), v.letter);
            F::SetScrollRange(CompSlider<Id>(i), v.min, v.max);
            F::SetScrollPos(CompSlider<Id>(i), v.pos);
            F::SetText(CompBox<Id>(i), v.text);
            F::SetVisible(CompBox<Id>(i), v.visible);
            F::SetVisible(CompSlider<Id>(i), v.visible);
        }
        const Id items[kColorSpaceItems] = {Id::rbtRGB, Id::rbtCMYK};
        for (int item = 0; item < kColorSpaceItems; ++item) {
            F::SetChecked(items[item], controls_->ItemIndex() == item);
            F::SetEnabled(items[item], controls_->ItemEnabled(item));
        }
        InvalidateRect(F::Control(Id::ColorBox), nullptr, FALSE);
        writing_ = was;
    }
    bool PaintColorBox(uint16_t index, HDC dc) {
        if (index == RowIndex(Id::Panel1)) {
            // A sunken frame around the box, so that white and the face colour stand out.
            RECT r;
            GetClientRect(F::Control(Id::Panel1), &r);
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
            DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
            return true;
        }
        if (index != RowIndex(Id::ColorBox) || !controls_) return false;
        RECT r;
        GetClientRect(F::Control(Id::ColorBox), &r);
        TBrush fill = MakeBrush(static_cast<COLORREF>(controls_->PaintColor() & 0x00FFFFFF));
        FillRect(dc, &r, fill.Get());
        return true;
    }
    // Captions of the rows that have messages, and the font.
    void CreateColorDialog(const char* className, const char* formName, const std::string& caption,
                           HWND owner, const TRect& client, const TFormLayout& layout) {
        F::CreateDialogForm({className, formName, caption.c_str(), owner, client}, layout);
        F::SetCancelComponent(RowIndex(Id::btCancel));
        // Texts by message number; the window's caption was given.
        ApplyRowTexts(Language(), F::Rows(), {}, [this](uint16_t i) { return &F::ComponentAt(i); });
        SendMessageA(F::Control(Id::btOk), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }

    TColorControlsModel* controls_ = nullptr;
    bool writing_ = false;

  private:
    std::function<void(const TDialogActions&)> done_;
    int beeps_ = 0;
};
