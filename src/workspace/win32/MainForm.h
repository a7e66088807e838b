#pragma once
// The workspace window: start-up over the host's window, the modal loop, the controls and their
// texts, and shutdown. What it works on lives in TWorkspaceState and its TWorkflow; the handlers
// read the controls into the workflow, call it and show what it did.

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "workspace/win32/GXBitmap.h"
#include "workspace/win32/ImagePane.h"
#include "workspace/win32/MainFormControls.h"
#include "platform/Registry.h"
#include "workspace/Startup.h"

struct TMainFormOptions {
    // The program's file; empty: this module's own file name.
    std::string programFile;
    // The command-line arguments after the program's name.
    std::vector<std::string> args;
    // Configuration store; null: HKEY_CURRENT_USER through the Win32 registry.
    TRegistryStore* registry = nullptr;
    // The host's window; null: the window in the foreground when the workspace starts.
    HWND host = nullptr;
};

// An image of the workspace state as the panes paint it: the layer's bitmap over the state's
// own pixel memory, so that the state stays the one copy of the image.
class TStateBitmap : public TGXBitmap {
  public:
    TStateBitmap() = default;
    ~TStateBitmap() override { L_FreeBitmap(&handle_); }
    TStateBitmap(const TStateBitmap&) = delete;
    TStateBitmap& operator=(const TStateBitmap&) = delete;

    // Describes the image's memory; again after the image was reallocated.
    bool Attach(TBgrImage& image);
    int32_t Width() const override { return handle_.Width; }
    int32_t Height() const override { return handle_.Height; }
    TGXPixels* Pixels() override { return &pixels_; }
    bool Paint(HDC dc, const RECT& src, const RECT& dst) override;

  private:
    TLBitmapHandle handle_;
    TGXPixels pixels_;
};

class TMainForm {
  public:
    static constexpr UINT kFirstRunMessage = WM_USER + kFirstRunMessageOffset;

    // The start-up sequence. Throws when there is no image to work on or the window cannot be had.
    explicit TMainForm(const TMainFormOptions& options);
    // The shutdown sequence.
    ~TMainForm();
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    // Shows the window, runs its loop until it is closed, hides it.
    TModalResult ShowModal();
    // Ends the modal loop with this result (OK and Cancel do so after their checks).
    void Close(TModalResult result);

    HWND Handle() const { return hwnd_; }
    TWorkspaceState& State() { return state_; }
    TWorkflow& Workflow() { return state_.Workflow; }
    const TMainFormComponents& Components() const { return components_; }
    HWND Control(const std::string& name) const;
    HMENU Menu(const std::string& name) const { return components_.Menu(name); }
    TModalResult ModalResult() const { return modal_; }
    bool Shown() const { return shown_; }
    HCURSOR ToolCursor(int number) const;
    TImagePane& LeftPane() { return *panes_[0]; }
    TImagePane& RightPane() { return *panes_[1]; }
    // After the result image changed or became the processed one: repaint the right pane.
    void ResultChanged();

    // FormShow, in its steps.
    void FormShow();
    void ApplyLanguage();
    void ApplyLayout();
    void SettingsToControls();
    void ControlsToSettings();
    void BuildExperienceList();
    // The enabling table of the workflow, from the message hook.
    void UpdateControls();
    // What the region overlay enables after drawing.
    void UpdateRegionControls();

    void SetLeftTool(uint8_t tool);
    void SetRightTool(uint8_t tool);
    void SetLevel(bool white, uint8_t level);
    // The options of the controls into the workflow, as Start reads them.
    void ControlsToWorkflow();

    // Handlers.
    void btOKClick();
    void btCancelClick();
    void btWhiteLevelClick();
    void btBlackLevelClick();
    void mnLevelClick(int level);
    void sbtFromImageClick();
    void sbtDeleteActiveClick();
    void sbtDeleteAllClick();
    void sbtStartClick();
    void sbtReplaceImageClick();
    void sbtMoveImageRightClick();
    void btBackClick();
    void btForwardClick();
    void cmbUndoChange();
    void GoToStep(int32_t n);
    void chbSynchronizeClick();
    void ShowHelpTopic(int topic);
    void ShowHelpContents();

    // A message box captioned "Chromira Plugin" owned by the window.
    int Ask(const std::string& text, UINT style) const;

  private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK GetMessageHook(int code, WPARAM wp, LPARAM lp);
    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
    void Command(int id, int notification, HWND control);
    void MenuCommand(UINT id);
    bool PaintChild(HWND child, HDC dc);
    RECT PaneFrame(int pane) const;
    void CreatePanes();
    void ShowReadout(const TPixelReadout& r);
    void ApplyTools(TToolChange change);
    void RepaintRegions(const TRegionRepaint& repaint);
    void ClickTwin(const std::string& name);
    void HistoryMoved(TStepMove move);
    void FillUndoBox();
    void ShowSecondImageLabel();
    void SetEnabled(const char* name, bool enabled);
    void SetChecked(const char* name, bool checked);
    bool Checked(const char* name) const;
    void SetDown(const char* name, bool down);
    void SetText(const char* name, const std::string& text);
    void FillPointBox(const char* name, const TSpaceColorList& points);
    void UpdatePointBoxHint(const char* name);
    void FirstRunQuestion();
    void PopupAtCursor(const char* menu);
    void Shutdown();
    std::string Message(int n) const;

    TWorkspaceState state_;
    std::unique_ptr<TRegistryStore> ownRegistry_;
    TRegistryStore* registry_ = nullptr;
    std::string programFile_;
    std::string helpFile_;
    HWND host_ = nullptr;
    HWND hwnd_ = nullptr;
    HINSTANCE instance_ = nullptr;
    HFONT font_ = nullptr;
    HFONT boldFont_ = nullptr;
    TMainFormComponents components_;
    TStateBitmap initialBitmap_;
    TStateBitmap resultBitmap_;
    std::unique_ptr<TImagePane> panes_[2]; // after the bitmaps they paint, so destroyed before them
    std::array<HCURSOR, 10> cursors_{};
    HHOOK hook_ = nullptr;
    UINT clipboardFormat_ = 0;
    TModalResult modal_ = TModalResult::None;
    bool shown_ = false;        // FormShow has run; the hook refreshes the controls from then on
    bool levelForWhite_ = true; // which level button opened the menu
    HMODULE helpLibrary_ = nullptr;
};

// The main routine of Color.exe: the window over the given command line, and the exit status.
uint32_t RunWorkspace(const TMainFormOptions& options);
