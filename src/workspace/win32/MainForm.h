#pragma once
// The workspace window: start-up over the host's window, the modal loop, the components of its
// table (workspace/MainFormTable.h) and their texts, and shutdown. What it works on lives in
// TWorkspaceState and its TWorkflow; the handlers read the controls into the workflow, call it
// and show what it did.

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "collections/PaletteCommands.h"
#include "collections/win32/PalettePanel.h"
#include "examples/ExampleList.h"
#include "examples/Player.h"
#include "forms/win32/Form.h"
#include "platform/Registry.h"
#include "workspace/MainFormTable.h"
#include "workspace/Startup.h"
#include "workspace/win32/GXBitmap.h"
#include "workspace/win32/ImagePane.h"
#include "workspace/win32/MasterForm.h"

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

// The help viewer, loaded on first use and closed with the window.
class THelpViewer {
  public:
    ~THelpViewer();
    void ShowTopic(HWND owner, const std::string& file, int topic);
    void ShowContents(HWND owner, const std::string& file);
    void CloseAll();

  private:
    void Call(HWND owner, const char* file, UINT command, DWORD_PTR data);
    TModule library_;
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

class TMainForm : public TFormOf<TMainId> {
  public:
    static constexpr UINT kFirstRunMessage = WM_USER + kFirstRunMessageOffset;

    // The start-up sequence. Throws when there is no image to work on or the window cannot be had.
    explicit TMainForm(const TMainFormOptions& options);
    // The shutdown sequence.
    ~TMainForm() override;

    // Shows the window (FormShow first), runs its loop until it is closed, hides it.
    TModalResult ShowModal();
    // Ends the modal loop with this result (OK and Cancel do so after their checks).
    void Close(TModalResult result);

    TWorkspaceState& State() { return state_; }
    TWorkflow& Workflow() { return state_.Workflow; }
    bool Shown() const { return shown_; }
    HCURSOR ToolCursor(int number) const;
    TImagePane& LeftPane() { return *panes_[0]; }
    TImagePane& RightPane() { return *panes_[1]; }
    TPalettePanel& Strip() { return *strip_; }

    // The enabling table of the workflow, from the message hook.
    void UpdateControls();
    // What the region overlay enables after drawing.
    void UpdateRegionControls();
    // The options of the controls into the workflow, as Start reads them.
    void ControlsToWorkflow();
    // A message box with what escaped a handler of the form or of its panes.
    void ReportError(TErrorKind kind, const char* what) override;
    // The texts of the language file just chosen.
    void LanguageChanged(const std::string& programFolder) override;
    // The experience files behind the items of cmbExperience, in their order.
    const std::vector<std::string>& ExperiencePaths() const { return experiencePaths_; }

    // Examples: the Master, recording and playback (MainFormExamples.cpp).
    static constexpr UINT kSyntheticClick = kSyntheticClickMessage;
    static constexpr UINT kPlayKeyMessage = kSyntheticClickMessage + 1;
    TPluginExample& Example() { return example_; }
    TMasterForm& Master() { return *master_; }
    bool Recording() const { return recording_; }
    bool Playing() const { return playing_; }
    int32_t PlayIndex() const { return playIndex_; }
    void StartRecording(bool cont);
    void StartPlayback(bool fromMainWindow);
    void StopPlayback(bool ask);
    void BreakPlayback();
    // Whether a played click at this screen point lands in this window or one it owns.
    bool InWorkspace(TShowPoint p) const;
    // Ends playback at a step that cannot be played, naming it.
    void RefuseStep(int index);
    void RunExample(const std::string& name);
    bool CheckExampleImage();
    void ShowImageHint(const std::string& imageName);
    void RevealImageRect(const TRect& imageRect, int pane);
    // The window as the anchors see it.
    const TAnchorGeometry& AnchorGeometry() const { return *geometry_; }

  protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    bool PreTranslate(MSG& msg) override;
    bool PaintChild(uint16_t index, HDC dc) override;
    void CloseRequested() override { Close(TModalResult::Cancel); }

  private:
    // Start-up, step by step.
    void ChooseRegistry(const TMainFormOptions& options);
    void TakeProgramFolder(const TMainFormOptions& options);
    void CreateWindowOverHost();
    void CreatePanes();
    void ShowImagesAtActualSize();
    void ReadConfiguration();
    void InstallMessageHook();
    void ConnectHandlers();
    // FormShow, step by step.
    void FormShow();
    void ApplyLanguage();
    void ApplyLayout();
    void ShowCurrentViewAndTools();
    void SettingsToControls();
    // Shutdown.
    void Shutdown();
    void ControlsToSettings();

    // Handlers.
    void btOKClick();
    void btCancelClick();
    void LevelButtonClick(bool white);
    void mnLevelClick(TLevel level);
    void ToolButtonClick(const TToolButton& button);
    void RegionButtonClick(TMainId button, TMainId twin);
    void sbtFromImageClick();
    void sbtDeleteActiveClick();
    void sbtDeleteAllClick();
    void sbtStartClick();
    void sbtReplaceImageClick();
    void sbtMoveImageRightClick();
    void cmbUndoChange();
    void chbSynchronizeClick();
    void mnOtherExamplesClick();
    void mnLanguageClick();
    // The experience panel (MainFormExperiences.cpp).
    void ConnectExperienceHandlers();
    void RefreshExperiences();
    void btSaveExperienceClick();
    void btApplyExperienceClick();
    void btEditExperienceClick();
    // The translation window of the Examples menu (MainFormTranslate.cpp).
    void ConnectTranslateHandlers();
    void FirstRunQuestion();
    int startupCollectionMessage_ = 0; // message 9 or 10 of the start-up, shown once the window is
    void ShowHelpTopic(int topic);
    void ChooseHelpFile();

    // Examples (MainFormExamples.cpp).
    void CreateExamples();
    void ConnectExampleHandlers();
    // The message filter's part while recording or playing; true swallows the message.
    bool ExampleFilter(MSG& msg);
    bool ExampleTimer(WPARAM id);
    void ShowPlayTimerTimer();
    void MouseMoveTimerTimer();
    void StartGlide(TShowPoint target);
    void ShowNote(int32_t time, const std::string& text);
    UINT NoteCodePage() const;
    void ReturnToFirstState();
    bool RestoreSnapshot();
    void EndPlaybackQuietly();
    void RecordSyntheticClick();
    void PlayKey(int action);
    void mnOpenExampleClick();

    static LRESULT CALLBACK GetMessageHook(int code, WPARAM wp, LPARAM lp);
    void GoToStep(int32_t n);
    void HistoryMoved(TStepMove move);
    void ResultChanged();
    void ShowReadout(const TPixelReadout& r);
    void ApplyTools(TToolChange change);
    void RepaintRegions(const TRegionRepaint& repaint);
    void FillUndoBox();
    void ShowSecondImageLabel();
    void SetLevel(bool white, TLevel level);
    void FillPointBox(TMainId box, const TSpaceColorList& points);
    void UpdatePointBoxHint(TMainId box);
    RECT PaneFrame(int pane) const;
    int Ask(const std::string& text, UINT style) const;
    std::string Message(int n) const;
    // Messages 9 and 10, naming the collection file of the last load or save.
    int AskAboutCollection(int message, UINT style) const;

    // The palette strip and its commands (MainFormPalette.cpp).
    void CreatePaletteStrip();
    void ConnectPaletteHandlers();
    void PlacePaletteStrip(const TFormLayout& layout);
    void ApplyPaletteTexts();
    void StripColorChanged();
    void StripColorClick();
    void StripDblClick();
    void btAddColorClick();
    void btEditColorClick();
    void btDeleteColorClick();
    void btOpenCollectionClick();
    void btSaveCollectionAsClick();
    void CopyColorMenuItemClick();
    void PasteColorMenuItemClick();
    void CollectionFileClick(size_t index);
    void CollectionPopup();
    bool CollectionCommand(UINT id);
    void EditPointsClick(bool white);
    void ColorFromImage(const TSpaceColor& color);
    // The question about a modified collection before another one is opened.
    // False when the user cancelled a save dialog: the collection would be lost, so the caller
    // does not go on.
    bool AskSaveModified();
    void SaveModifiedAtExit();
    enum class TSaveOutcome { Saved, Declined, Cancelled };
    // Saves the strip's collection to the current file or through the save dialog; a file that
    // cannot be written is named and another name offered, until the collection is saved, the
    // user says No, or cancels the dialog.
    TSaveOutcome SaveCollectionKeepingWork(bool toCurrentFile);
    void ApplyCommand(const TCommandResult& r);
    bool RunSaveDialog();
    std::string CollectionDialogFolder() const;

    // The collection organizer (MainFormOrganizer.cpp).
    void ConnectOrganizerHandlers();
    void CollectionManagerSpeedButtonClick();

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
    std::array<HCURSOR, 10> cursors_{};
    UINT clipboardFormat_ = 0;
    std::unique_ptr<TPalettePanel> strip_;
    std::unique_ptr<TPaletteCommands> commands_;
    TMenuHandle collectionMenu_;               // the Collection submenu while it is in the popup menu
    std::vector<std::string> collectionFiles_; // its entries, as found
    std::string collectionFolder_;             // the folder they were found in
    bool shown_ = false;        // FormShow has run; the hook refreshes the controls from then on
    bool levelForWhite_ = true; // which level button opened the menu
    std::vector<std::string> experiencePaths_; // parallel to cmbExperience
    THelpViewer help_;
    TPluginExample example_;
    std::unique_ptr<TMasterForm> master_;
    std::unique_ptr<TAnchorGeometry> geometry_;
    bool recording_ = false;
    bool playing_ = false;
    bool showEndMessage_ = false;
    int32_t playIndex_ = 0;
    TShowPoint moveTarget_;
    TWindowHandle hintWindow_; // the notes' pop-up
    std::wstring hintText_;
    THookedForm hooked_; // last: unhooked first
};

// The main routine of Color.exe: the window over the given command line, and the exit status.
uint32_t RunWorkspace(const TMainFormOptions& options);
