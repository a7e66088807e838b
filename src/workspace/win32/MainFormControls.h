#pragma once
// The main window's components: what each one is, its default caption and hint, the windows
// that stand for them, the popup menus and their entries, and the text properties the
// language files set on them.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "localization/Component.h"

enum class TControlKind : uint8_t {
    Panel,      // container, button face
    PaintBox,   // image surface
    HScroll,
    VScroll,
    ToolButton, // flat speed button, owner drawn, can stay down
    Button,
    CheckBox,
    Radio,
    GroupBox,
    Combo,      // drop-down list
    Label,
    ValueLabel, // read-out value
    Pane,       // made by an image pane; the form adopts its window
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
    ZoomIn,
    ZoomOut,
    Back,
    Forward,
    ReplaceImage,
    MoveRight,
};

struct TControlDef {
    const char* name;
    TControlKind kind;
    const char* caption; // default English caption
    const char* hint;    // default English hint
    TGlyph glyph = TGlyph::None;
    bool groupStart = false; // first of a radio group
    int32_t tag = 0;         // key of its text in section "Common", 0 for none
};

// Every windowed component of the main window.
std::span<const TControlDef> MainFormControlDefs();
const TControlDef* FindControlDef(std::string_view name);

struct TMenuEntryDef {
    const char* menu; // popup menu it belongs to
    const char* name; // empty: a separator
    const char* caption;
    int32_t tag = 0;
    bool visible = true;
};
// The popup menus and their entries, in menu order.
std::span<const TMenuEntryDef> MainFormMenuDefs();

class TMainFormComponents;

// One named component of the window, as the text lookups see it.
class TFormComponent : public TLocalizableComponent {
  public:
    TFormComponent(std::string name, int32_t tag) : name_(std::move(name)), tag_(tag) {}
    int32_t Tag() const override { return tag_; }
    size_t ChildCount() const override { return 0; }
    TLocalizableComponent* Child(size_t) override { return nullptr; }
    const std::string& Name() const { return name_; }
    const std::string& Caption() const { return caption_; }
    const std::string& Hint() const { return hint_; }

  protected:
    std::string name_;
    int32_t tag_;
    std::string caption_;
    std::string hint_;
};

// A component with a window.
class TControl : public TFormComponent {
  public:
    TControl(const TControlDef& def, int id);
    bool SetTextProperty(std::string_view property, const std::string& value) override;
    void SetCaption(const std::string& caption);

    const TControlDef& Def() const { return *def_; }
    TControlKind Kind() const { return def_->kind; }
    HWND Handle() const { return hwnd_; }
    int Id() const { return id_; }
    bool Down() const { return down_; }
    void SetDown(bool down);
    // The palette strip's two further hints.
    const std::string& ScrollHint() const { return scrollHint_; }
    const std::string& MoveHint() const { return moveHint_; }

  private:
    friend class TMainFormComponents;
    const TControlDef* def_;
    int id_;
    HWND hwnd_ = nullptr;
    bool down_ = false;
    std::string scrollHint_, moveHint_;
};

// An entry of a popup menu.
class TMenuEntry : public TFormComponent {
  public:
    TMenuEntry(const TMenuEntryDef& def, HMENU menu, UINT id);
    bool SetTextProperty(std::string_view property, const std::string& value) override;
    HMENU Menu() const { return menu_; }
    UINT Id() const { return id_; }
    const char* MenuName() const { return menuName_; }

  private:
    HMENU menu_;
    UINT id_;
    const char* menuName_;
};

// All components of the window, created over the form's handle; the root of the text lookups.
class TMainFormComponents : public TLocalizableComponent {
  public:
    static constexpr int kFirstControlId = 100;
    static constexpr UINT kFirstMenuId = 2000;

    TMainFormComponents() = default;
    ~TMainFormComponents() override;
    TMainFormComponents(const TMainFormComponents&) = delete;
    TMainFormComponents& operator=(const TMainFormComponents&) = delete;

    // Creates every window (parents before children, as `parentOf` names them) and every menu.
    void Create(HWND form, HINSTANCE instance, HFONT font, const std::function<std::string(const char*)>& parentOf);

    // A window an image pane made for a component of the table (kind Pane).
    void Adopt(std::string_view name, HWND hwnd);

    TControl* Find(std::string_view name) const;
    TControl* FromHandle(HWND hwnd) const;
    TControl* FromId(int id) const;
    TMenuEntry* Entry(std::string_view name) const;
    TMenuEntry* EntryFromId(UINT id) const;
    HMENU Menu(std::string_view name) const;
    TLocalizableComponent* Lookup(std::string_view name) const;
    const std::vector<std::unique_ptr<TControl>>& Controls() const { return controls_; }
    HWND Tooltip() const { return tooltip_; }

    // The form itself carries no Tag; its components are its children.
    int32_t Tag() const override { return 0; }
    bool SetTextProperty(std::string_view, const std::string&) override { return false; }
    size_t ChildCount() const override { return controls_.size() + entries_.size(); }
    TLocalizableComponent* Child(size_t i) override;

  private:
    void AddTool(HWND hwnd);
    std::vector<std::unique_ptr<TControl>> controls_;
    std::vector<std::unique_ptr<TMenuEntry>> entries_;
    std::vector<std::pair<std::string, HMENU>> menus_;
    std::vector<ATOM> atoms_;
    HWND form_ = nullptr;
    HWND tooltip_ = nullptr;
};

// The window property "Name": a global atom of the component's name, readable from outside.
ATOM SetComponentName(HWND hwnd, const char* name);
std::string ComponentName(HWND hwnd);

// Owner drawing of the flat tool buttons.
void DrawToolButton(const DRAWITEMSTRUCT& item, const TControl& control, HFONT font, HFONT boldFont);
// The palette strip's empty frame until the strip itself is built.
void DrawPaletteFrame(HDC dc, const RECT& client, int buttons);

// Window classes of the containers and image surfaces; the form receives their children's
// notifications and paints them through kPaintChildMessage.
inline constexpr UINT kPaintChildMessage = WM_APP + 1;
void RegisterContainerClasses(HINSTANCE instance);
inline constexpr const char* kPanelClass = "TintgatePanel";
inline constexpr const char* kPaintBoxClass = "TintgatePaintBox";
