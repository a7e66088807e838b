#pragma once
// A window as a table of its components, without window code: one row per component with its
// typed id, name, kind, parent, default texts, the numbers of its texts in the language file, its
// Tag and its glyph. The layout places rows by id, the enabling rules return states by id, the
// texts are applied from the rows and the Win32 form creates its windows from them (forms/win32).
// Each window's ids are an enum class of its own; its rows list them in order, so that row i is
// the component with id i.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/ImageDesc.h"

class TLanguage;
class TLocalizableComponent;

enum class TComponentKind : uint8_t {
    Panel,      // container, button face
    Pane,       // made by an image pane; the form adopts its window
    ToolButton, // flat speed button, owner drawn, can stay down
    Button,
    CheckBox,
    Radio,
    GroupBox,
    Combo, // drop-down list
    Label,
    ValueLabel, // read-out value
    PopupMenu,
    MenuItem,  // its parent is its popup menu
    Edit,      // one-line edit box
    Memo,      // multi-line edit box
    ScrollBar, // horizontal slider
    ListBox,
};

enum class TGlyph : uint8_t {
    None,
    Hand,
    Zoom,
    EyeDropper,
    FromImage,
    RefWhite,
    RefBlack,
    RefGray,
    RefRegion,
    DeleteActive,
    DeleteAll,
    Back,
    Forward,
    ReplaceImage,
    MoveRight,
};

enum TRowFlag : uint8_t {
    kRowGroupStart = 1,      // first radio button of a group
    kRowNotInMenu = 2,       // a menu entry that exists as a component but is not shown
    kRowSeparatorBefore = 4, // a menu separator comes before the entry
    kRowBoldCaption = 8,     // a tool button that draws its caption in bold
    // What the component opens or does is not built yet: the kit keeps it disabled, whatever the
    // enabling rules say, until the work that builds it clears the flag.
    kRowUnbuilt = 16,
};

inline constexpr uint16_t kFormParent = 0xFFFF;

struct TComponentRow {
    uint16_t id;
    const char* name;
    TComponentKind kind;
    uint16_t parent;        // kFormParent: the form's client area
    const char* caption;    // default English caption
    const char* hint;       // default English hint
    int16_t captionMessage; // Messages n that replaces the caption, 0 for none
    int16_t hintMessage;
    int32_t tag; // key of its texts in section "Common", 0 for none
    TGlyph glyph;
    uint8_t flags;

    bool Has(TRowFlag f) const { return (flags & f) != 0; }
    bool Windowed() const { return kind != TComponentKind::PopupMenu && kind != TComponentKind::MenuItem; }
};

// A text property set from a message besides a row's caption and hint ("ScrollHint", ...).
struct TExtraText {
    uint16_t id;
    const char* property;
    int16_t message;
};

// True when row i carries id i for every row: checked at compile time by each table.
constexpr bool RowsInIdOrder(std::span<const TComponentRow> rows) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id != i) return false;
    return true;
}

// A component's id as a row index.
template <class Id> constexpr uint16_t RowIndex(Id id) {
    return static_cast<uint16_t>(id);
}

// The name of a row as its id is written: "I::btOK" gives "btOK".
constexpr const char* RowNameOf(const char* written) {
    const char* name = written;
    for (const char* p = written; *p; ++p)
        if (*p == ':') name = p + 1;
    return name;
}

// A row written field by field; what is not written stays empty (no parent: the form's client
// area). Start it with FORM_ROW, which takes the name from the id, so that a misspelt component
// does not compile:
//     FORM_ROW(I::btCancel, K::Button).Caption("Cancel", 35),
//     FORM_ROW(I::Label2, K::Label).In(I::GroupBox1).Caption("Note 1: ...", kMsgLanguageNote1),
class TRowWriter {
  public:
    constexpr TRowWriter(uint16_t id, const char* name, TComponentKind kind)
        : row_{id, name, kind, kFormParent, "", "", 0, 0, 0, TGlyph::None, 0} {}
    template <class Id> constexpr TRowWriter In(Id parent) const {
        TRowWriter w = *this;
        w.row_.parent = RowIndex(parent);
        return w;
    }
    // The default English text, and the number in "Messages" of the one that replaces it.
    constexpr TRowWriter Caption(const char* text, int16_t message = 0) const {
        TRowWriter w = *this;
        w.row_.caption = text;
        w.row_.captionMessage = message;
        return w;
    }
    constexpr TRowWriter Hint(const char* text, int16_t message = 0) const {
        TRowWriter w = *this;
        w.row_.hint = text;
        w.row_.hintMessage = message;
        return w;
    }
    constexpr TRowWriter Tag(int32_t tag) const {
        TRowWriter w = *this;
        w.row_.tag = tag;
        return w;
    }
    // The Tag `first` + the row's id, for windows whose every component has texts by Tag.
    constexpr TRowWriter TagFrom(int32_t first) const { return Tag(first + row_.id); }
    constexpr TRowWriter Glyph(TGlyph glyph) const {
        TRowWriter w = *this;
        w.row_.glyph = glyph;
        return w;
    }
    constexpr TRowWriter Flags(uint8_t flags) const {
        TRowWriter w = *this;
        w.row_.flags = flags;
        return w;
    }
    constexpr operator TComponentRow() const { return row_; }

  private:
    TComponentRow row_;
};
#define FORM_ROW(id, kind) TRowWriter(RowIndex(id), RowNameOf(#id), kind)

// A rectangle by its left, top, width and height, as layouts write them.
constexpr TRect At(int32_t x, int32_t y, int32_t w, int32_t h) {
    return {x, y, x + w, y + h};
}

// Where the layout put each row, in its parent's client coordinates (half-open).
class TFormLayout {
  public:
    explicit TFormLayout(size_t rows) : items_(rows) {}
    template <class Id> void Place(Id id, const TRect& r, bool visible = true) {
        PlaceAt(RowIndex(id), r, visible);
    }
    void PlaceAt(uint16_t index, const TRect& r, bool visible) { items_.at(index) = {r, true, visible}; }
    template <class Id> const TRect& Rect(Id id) const { return items_.at(RowIndex(id)).rect; }
    template <class Id> bool Visible(Id id) const { return items_.at(RowIndex(id)).visible; }
    template <class Id> bool Placed(Id id) const { return items_.at(RowIndex(id)).placed; }
    const TRect& RectAt(uint16_t index) const { return items_.at(index).rect; }
    bool PlacedAt(uint16_t index) const { return items_.at(index).placed; }
    bool VisibleAt(uint16_t index) const { return items_.at(index).visible; }
    size_t Size() const { return items_.size(); }

  private:
    struct TItem {
        TRect rect;
        bool placed = false;
        bool visible = false;
    };
    std::vector<TItem> items_;
};

// A state by id, for the window to apply (enabled, down, ...).
template <class Id> struct TStateOf {
    Id id;
    bool on;
    bool operator==(const TStateOf&) const = default;
};

// Sets every caption and hint that has a message number, and the extra texts, on the
// components the lookup returns (by row index; null skips the row). The "Messages" section
// becomes the current one; a missing file empties the texts.
void ApplyRowTexts(TLanguage& language, std::span<const TComponentRow> rows,
                   std::span<const TExtraText> extra,
                   const std::function<TLocalizableComponent*(uint16_t index)>& component);
