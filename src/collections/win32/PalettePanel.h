#pragma once
// The palette strip as a control of its own window class: the paint box with the colour buttons
// and the four arrow buttons, all placed, enabled, painted and answered as TPalettePanelModel
// decides. The control owns its model unless it is given one (the main window keeps the strip's
// collection in its state, which outlives the window).

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "collections/PalettePanelModel.h"
#include "forms/win32/Handles.h"

inline constexpr const char* kPalettePanelClass = "TPalettePanel";
// The names of the strip's parts, by which automation and the tests find them.
inline constexpr const char* kPaletteBoxName = "PaintBox";
inline constexpr const char* kScrollLeftName = "sbtScrollLeft";
inline constexpr const char* kScrollRightName = "sbtScrollRight";
inline constexpr const char* kMoveLeftName = "sbtMoveLeft";
inline constexpr const char* kMoveRightName = "sbtMoveRight";

class TPalettePanel {
  public:
    explicit TPalettePanel(TPalettePanelModel* model = nullptr);
    ~TPalettePanel();
    TPalettePanel(const TPalettePanel&) = delete;
    TPalettePanel& operator=(const TPalettePanel&) = delete;

    // Creates the window and its parts under `parent`, named `name`; false when it cannot.
    bool Create(HWND parent, const std::string& name, int x, int y);
    HWND Handle() const { return hwnd_.Get(); }
    HWND PaintBox() const { return box_; }
    HWND ScrollLeftButton() const { return parts_[0]; }
    HWND ScrollRightButton() const { return parts_[1]; }
    HWND MoveLeftButton() const { return parts_[2]; }
    HWND MoveRightButton() const { return parts_[3]; }

    TPalettePanelModel& Model() { return *model_; }
    const TPalettePanelModel& Model() const { return *model_; }
    // Carries out what a call of the model returned: layout, repaint, then the events.
    void Apply(const TPaletteActions& actions);
    // The model's state into the window: layout, enabled buttons, hints, painting.
    void Refresh();

    // The strip's own hint (over the colour buttons too) and the hints of the arrow buttons.
    void SetHint(const std::filesystem::path& hint);
    void SetScrollHint(const std::string& hint);
    void SetMoveHint(const std::string& hint);
    // The text the tooltip shows for one of the strip's windows: the arrows' language texts, the
    // file's name whole.
    std::wstring HintOf(HWND part) const;

    std::function<void()> OnColorChanged;
    std::function<void()> OnColorClick;
    std::function<void()> OnDblClick;
    // The strip's menu is asked for (mouse or keyboard), to open at this point of the screen.
    std::function<void(POINT screen)> OnContextMenu;

  private:
    LRESULT PanelMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT BoxMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void Layout();
    void UpdateButtons();
    void Paint(HDC dc);
    void DrawArrow(const DRAWITEMSTRUCT& item);
    void PartClicked(HWND part);
    void AddTool(HWND part);

    std::unique_ptr<TPalettePanelModel> own_;
    TPalettePanelModel* model_;
    TWindowHandle hwnd_;
    HWND box_ = nullptr;
    HWND parts_[4] = {}; // scroll-left, scroll-right, move-left, move-right
    TWindowHandle tooltip_;
    TPaletteLayout layout_;
};
