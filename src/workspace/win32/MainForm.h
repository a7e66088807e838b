#pragma once
// The workspace window: start-up over the host's window, the modal loop, the components of its
// table (workspace/MainFormTable.h) and their texts, and shutdown. What it works on lives in
// TWorkspaceState and its TWorkflow. It is a frame over controllers that it owns, as it owns its
// two image panes: the option panel, the steps, the strip's commands, the experience panel and
// the example shows' recorder and player; each reaches the window only through TMainFormHost.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/win32/Form.h"
#include "platform/Registry.h"
#include "workspace/MainFormTable.h"
#include "workspace/Startup.h"
#include "workspace/win32/ImagePane.h"
#include "workspace/win32/MainFormExamples.h"
#include "workspace/win32/MainFormExperiences.h"
#include "workspace/win32/MainFormHelp.h"
#include "workspace/win32/MainFormHost.h"
#include "workspace/win32/MainFormImages.h"
#include "workspace/win32/MainFormOptions.h"
#include "workspace/win32/MainFormPalette.h"
#include "workspace/win32/MainFormSteps.h"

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

class TMainForm;

// The form the application-wide message hook serves, from installing the hook until the form goes.
class THookedForm {
  public:
    THookedForm() = default;
    ~THookedForm();
    THookedForm(const THookedForm&) = delete;
    THookedForm& operator=(const THookedForm&) = delete;
    void Install(TMainForm* form, HOOKPROC hook);
    static TMainForm* Current();

  private:
    THook hook_;
};

class TMainForm : public TFormOf<TMainId>, private TMainFormHost {
  public:
    static constexpr UINT kFirstRunMessage = WM_USER + kFirstRunMessageOffset;
    static constexpr UINT kSyntheticClick = TExampleShows::kSyntheticClick;
    static constexpr UINT kPlayKeyMessage = TExampleShows::kPlayKeyMessage;

    // The start-up sequence. Throws when there is no image to work on or the window cannot be had.
    explicit TMainForm(const TMainFormOptions& options);
    // The shutdown sequence.
    ~TMainForm() override;

    // Shows the window (FormShow first), runs its loop until it is closed, hides it.
    TModalResult ShowModal();
    // Ends the modal loop with this result (OK and Cancel do so after their checks).
    void Close(TModalResult result);

    TWorkspaceState& State() override { return state_; }
    TWorkflow& Workflow() { return state_.Workflow; }
    bool Shown() const { return shown_; }
    TImagePane& LeftPane() { return *panes_[0]; }
    TImagePane& RightPane() { return *panes_[1]; }
    TPalettePanel& Strip() { return strip_.Strip(); }
    // The experience files behind the items of cmbExperience, in their order.
    const std::vector<std::string>& ExperiencePaths() const { return experiences_.Paths(); }

    // A message box with what escaped a handler of the form or of its panes.
    void ReportError(TErrorKind kind, const char* what) override;
    // The texts of the language file just chosen.
    void LanguageChanged(const std::string& programFolder) override;

    // The example shows: the Master, recording and playback.
    TPluginExample& Example() { return examples_.Example(); }
    TMasterForm& Master() { return examples_.Master(); }
    bool Recording() const { return examples_.Recorder().Recording(); }
    bool Playing() const { return examples_.Player().Playing(); }
    int32_t PlayIndex() const { return examples_.Player().PlayIndex(); }
    void StartPlayback(bool fromMainWindow) { examples_.Player().Start(fromMainWindow); }
    // The window as the anchors see it.
    const TAnchorGeometry& AnchorGeometry() const { return examples_.Geometry(); }

  protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    bool PreTranslate(MSG& msg) override;
    bool PaintChild(uint16_t index, HDC dc) override;
    void CloseRequested() override { Close(TModalResult::Cancel); }

  private:
    // What the controllers ask of the window.
    TFormOf<TMainId>& Form() override { return *this; }
    TImagePane& Pane(int index) override { return *panes_[index == 0 ? 0 : 1]; }
    int Ask(const std::string& text, UINT style) const override;
    int Ask(const std::wstring& text, UINT style) const override;
    std::string Message(int n) const override;
    int AskAboutCollection(int message, UINT style) const override;
    void StateChanged() override;

    // Start-up, step by step.
    void ChooseRegistry(const TMainFormOptions& options);
    void TakeProgramFolder(const TMainFormOptions& options);
    void CreateWindowOverHost();
    void CreatePanes();
    void ShowImagesAtActualSize();
    void ReadConfiguration();
    void ConnectHandlers();
    void ChooseHelpFile();
    // FormShow, step by step.
    void FormShow();
    void ApplyLanguage();
    void ApplyLayout();
    void ShowCurrentViewAndTools();
    // Shutdown.
    void Shutdown();

    // Handlers.
    void btOKClick();
    void btCancelClick();
    void mnOtherExamplesClick();
    void mnLanguageClick();
    void FirstRunQuestion();
    void ShowHelpTopic(int topic);
    void ShowReadout(const TPixelReadout& r);
    RECT PaneFrame(int pane) const;

    static LRESULT CALLBACK GetMessageHook(int code, WPARAM wp, LPARAM lp);

    TWorkspaceState state_;
    std::unique_ptr<TRegistryStore> ownRegistry_;
    TRegistryStore* registry_ = nullptr;
    std::string programFile_;
    std::string helpFile_;
    HWND host_ = nullptr;
    TFont font_;
    TFont boldFont_;
    TStateBitmap initialBitmap_;
    TStateBitmap resultBitmap_;
    std::unique_ptr<TImagePane> panes_[2]; // after the bitmaps they paint, so destroyed before them
    bool shown_ = false;                   // FormShow has run: the message filter works from then on
    int startupCollectionMessage_ = 0;     // message 9 or 10 of the start-up, shown once the window is
    THelpViewer help_;
    // The controllers, each over the window and the few others it works with.
    TOptionPanel options_{*this};
    TStepCommands steps_{*this, options_};
    TStripCommands strip_{*this, options_};
    TExperiencePanel experiences_{*this, steps_};
    TExampleShows examples_{*this, steps_, options_, strip_};
    THookedForm hooked_; // last: unhooked first
};

// The main routine of Color.exe: the window over the given command line, and the exit status.
uint32_t RunWorkspace(const TMainFormOptions& options);
