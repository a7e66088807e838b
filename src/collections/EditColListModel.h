#pragma once
// TfrmEditColList without a window: the dialog that edits the white or the black point list.
// The form captions its controls from Texts() and the caller's caption, fills lstPoints from
// Items() and selects Selected() whenever an action says listChanged, shows lbSum from SumText()
// when ColorBox is repainted, shows a warning box captioned "Chromira Plugin" for `warning`, and
// on OK calls Ok() with the list being edited. The shared colour controls work as in
// TColorControlsModel. Help opens HelpContext().

#include <string>
#include <vector>

#include "collections/ColorControlsModel.h"
#include "engine/MyLists.h"

inline constexpr int kMsgWhitePointsCaption = 13;
inline constexpr int kMsgBlackPointsCaption = 14;
inline constexpr int kMsgFirstPointProtected = 15;
inline constexpr int kMsgFirstPointPrefix = 16;
inline constexpr int kMsgAddPoint = 41;
inline constexpr int kMsgDeletePoint = 42;
inline constexpr int kMsgColorSpacePoints = 43;
inline constexpr int kMsgSumName = 44;
inline constexpr int kEditColListHelpContext = 2;

// Text form of a stored point (FormatSpaceColor); empty for a kind without one.
std::string PointText(const TSpaceColor& stored);
// Same kind and components (the fourth only for CMYK).
bool SamePoint(const TSpaceColor& a, const TSpaceColor& b);
// Hint of cmbWhitePoints and cmbBlackPoints: the selected item's text, empty without a selection.
std::string PointBoxHint(const std::vector<std::string>& items, int selected);

class TEditColListModel : public TColorControlsModel {
  public:
    // `firstPrefix` is message 16; `imageKind` the working image's colour kind.
    TEditColListModel(const TSpaceColorList& list, uint32_t imageKind, const std::string& firstPrefix);

    static std::vector<TControlText> Texts();
    static int HelpContext() { return kEditColListHelpContext; }

    const std::vector<std::string>& Items() const { return items_; }
    int Selected() const { return selected_; }
    const std::vector<TSpaceColor>& Points() const { return points_; } // the working copy
    // Sum of the display components: three for RGB (and Lab), four for CMYK.
    int Sum() const;
    std::string SumText() const { return std::to_string(Sum()); }

    // The user selected an item of lstPoints; -1 for none.
    TDialogActions SelectPoint(int index);
    TDialogActions Add();
    TDialogActions Delete();
    // Adds the shown colour unless a point matches it, then refills `list` with the working copy.
    void Ok(TSpaceColorList& list);

  private:
    std::vector<TSpaceColor> points_;
    std::vector<std::string> items_;
    int selected_ = -1;
};
