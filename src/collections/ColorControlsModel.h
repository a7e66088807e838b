#pragma once
// The colour controls that TfrmColor and TfrmEditColList share, without a window: the current
// colour in display form, rgColorSpace, the component letters, boxes (edtComp0..3) and sliders
// (scrComp0..3). After each call the dialog beeps when told to, writes every control from
// Component(i), ItemIndex() and ItemEnabled(), and repaints ColorBox with PaintColor(). Its own
// writes come back as echoes (same text, same position, same item) and change nothing.

#include <array>
#include <cstdint>
#include <string>

#include "engine/SpaceColor.h"

inline constexpr int kColorSpaceItems = 2; // "RGB", "CMYK"
inline constexpr const char* kColorSpaceItemTexts[kColorSpaceItems] = {"RGB", "CMYK"};
inline constexpr int kComponentMaxLength = 4; // characters of a component or brightness box
inline constexpr int kSliderPageStep = 5;
// Message box caption and the messages of the shared buttons.
inline constexpr const char* kDialogCaption = "Chromira Plugin";
inline constexpr int kMsgCancelButton = 35;
inline constexpr int kMsgHelpButton = 36;

// A control of a dialog and the message of the language file that captions it.
struct TControlText {
    const char* control; // "Caption" for the window itself
    int message;
};

struct TDialogActions {
    bool beep = false;
    bool repaintColor = false; // ColorBox (and lbSum in the point-list dialog)
    bool listChanged = false;  // lstPoints: items or selection
    int warning = 0;           // message of the language file in a warning box, 0 none

    TDialogActions& operator|=(const TDialogActions& o);
};

struct TComponentView {
    std::string letter; // empty: no letter
    bool visible = true;
    std::string text;                // the box
    int min = 0, max = 255, pos = 0; // the slider
};

// Radio item of a kind: RGB 0, CMYK 1, and Lab, beyond the last item, the last one.
int ColorSpaceItem(uint32_t kind);
uint32_t ColorSpaceItemKind(int item); // 0 RGB, 1 CMYK, 2 Lab

class TColorControlsModel {
  public:
    virtual ~TColorControlsModel() = default;

    // Display form.
    const TSpaceColor& Current() const { return current_; }
    // Stored form; the fourth component is 0 unless the colour is CMYK (the dialog keeps a hidden
    // one only so that switching to RGB and back keeps the black).
    TSpaceColor CurrentStored() const;
    const TComponentView& Component(int i) const { return components_[i]; }
    int ItemIndex() const { return item_; }
    bool ItemEnabled(int item) const { return item >= 0 && item < kColorSpaceItems && enabled_[item]; }

    // The user clicked an item of rgColorSpace.
    TDialogActions ItemClicked(int item) { return SelectItem(item); }
    TDialogActions ComponentTextChanged(int i, const std::string& text);
    TDialogActions SliderMoved(int i, int pos);

    // ColorBox's fill: the colour in stored form as RGB, bytes R, G, B, 0 (no outline).
    uint32_t PaintColor() const;

  protected:
    // Beyond the last item selects the last; the kind changes only when the item does.
    TDialogActions SelectItem(int item);
    // Limited to the slider's range, stored, written into box and slider.
    void StoreComponent(int i, int value);
    // A slider set by the dialog: clamped like a scroll bar, then its box takes the value.
    void SetSlider(int i, int pos) { StoreComponent(i, pos); }
    int VisibleComponents() const { return current_.kind == kModeCMYK ? 4 : 3; }
    virtual void ComponentStored() {}
    void SetItemEnabled(int item, bool enabled) { enabled_[item] = enabled; }

    TSpaceColor current_;

  private:
    void ChangeKind(uint32_t kind);

    std::array<TComponentView, 4> components_{};
    int item_ = -1; // no item until the dialog starts
    std::array<bool, kColorSpaceItems> enabled_{true, true};
};
