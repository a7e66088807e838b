#include "collections/EditColListModel.h"

std::string PointText(const TSpaceColor& stored) {
    std::string text;
    FormatSpaceColor(stored, text);
    return text;
}

bool SamePoint(const TSpaceColor& a, const TSpaceColor& b) {
    if (a.kind != b.kind) return false;
    const int n = a.kind == kModeCMYK ? 4 : 3;
    for (int i = 0; i < n; ++i)
        if (a.c[i] != b.c[i]) return false;
    return true;
}

std::string PointBoxHint(const std::vector<std::string>& items, int selected) {
    if (selected < 0 || selected >= static_cast<int>(items.size())) return std::string();
    return items[selected];
}

TEditColListModel::TEditColListModel(const TSpaceColorList& list, uint32_t imageKind,
                                     const std::string& firstPrefix) {
    for (int i = 0; i < list.Count(); ++i) {
        points_.push_back(*list[i]);
        items_.push_back(PointText(*list[i]));
    }
    if (!items_.empty()) items_[0] = firstPrefix + " " + items_[0];
    current_ = TSpaceColor{imageKind, {0, 0, 0, 0}};
    SelectItem(ColorSpaceItem(imageKind));
    SelectPoint(0);
}

std::vector<TControlText> TEditColListModel::Texts() {
    return {
        {"btAdd", kMsgAddPoint},    {"btDelete", kMsgDeletePoint},  {"rgColorSpace", kMsgColorSpacePoints},
        {"lbSumName", kMsgSumName}, {"btCancel", kMsgCancelButton}, {"btHelp", kMsgHelpButton}};
}

int TEditColListModel::Sum() const {
    int sum = 0;
    for (int i = 0; i < VisibleComponents(); ++i)
        sum += current_.Signed(i);
    return sum;
}

TDialogActions TEditColListModel::SelectPoint(int index) {
    TDialogActions a;
    a.listChanged = index != selected_;
    if (index < 0 || index >= static_cast<int>(points_.size())) {
        selected_ = -1;
        return a;
    }
    selected_ = index;
    const TSpaceColor display = ColorToDisplay(points_[index]);
    a |= SelectItem(ColorSpaceItem(display.kind));
    for (int i = 0; i < VisibleComponents(); ++i)
        SetSlider(i, display.Signed(i));
    a.repaintColor = true;
    return a;
}

TDialogActions TEditColListModel::Add() {
    const TSpaceColor stored = CurrentStored();
    points_.push_back(stored);
    items_.push_back(PointText(stored));
    TDialogActions a;
    a.listChanged = true;
    return a;
}

TDialogActions TEditColListModel::Delete() {
    TDialogActions a;
    if (selected_ < 0) {
        a.beep = true;
        return a;
    }
    if (selected_ == 0) {
        a.warning = kMsgFirstPointProtected;
        return a;
    }
    points_.erase(points_.begin() + selected_);
    items_.erase(items_.begin() + selected_);
    selected_ = -1;
    a |= SelectPoint(0);
    a.listChanged = true;
    return a;
}

void TEditColListModel::Ok(TSpaceColorList& list) {
    const TSpaceColor shown = CurrentStored();
    bool found = false;
    for (const TSpaceColor& p : points_)
        found = found || SamePoint(p, shown);
    // A changed colour becomes an additional point; existing points are never changed in place.
    if (!found) points_.push_back(shown);
    list.Clear();
    for (const TSpaceColor& p : points_)
        list.Add(std::make_unique<TSpaceColor>(p));
}
