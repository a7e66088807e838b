#pragma once
// The Example Master: the small stay-on-top window that records, plays, edits, opens and saves
// the main window's example. Its buttons follow workspace-free rules (examples/Player.h); what
// recording and playing do is the main window's, reached through the events.

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>

#include "examples/ExampleList.h"
#include "examples/MasterFormTable.h"
#include "forms/win32/Form.h"

struct TMasterEvents {
    std::function<void(bool cont)> OnRecord;
    std::function<void(bool paused)> OnPause;
    std::function<void()> OnStop;
    std::function<void()> OnPlay;
};

class TMasterForm : public TFormOf<TMasterId> {
  public:
    TMasterForm(HWND owner, TPluginExample& example, std::string programFolder);

    TMasterEvents Events;
    // The example editor: true when it closed with OK. Edit stays disabled while there is none.
    std::function<bool(TPluginExample&)> Editor;
    // The file dialogs: the chosen path, empty when cancelled. Null: the common dialogs.
    std::function<std::filesystem::path(bool save)> FileDialog;

    bool Playing = false;   // the Master started the current playback
    bool Recording = false; // its own recording state
    bool Modified = false;  // unsaved changes

    // Showing releases Record; hiding ends the Master's recording.
    void ShowMaster();
    void HideMaster();
    bool Visible() const { return IsWindowVisible(Handle()) != FALSE; }
    bool RecordDown() const { return Component(TMasterId::btRecord).Down(); }
    void UpdateButtons();
    // The main window's playback ended (shows the Master again when it started it).
    void PlaybackEnded();
    // After Ctrl+Break at command n: asks whether to cut the example there and record on.
    void AskContinueRecording(int n);
    void LanguageChanged(const std::string& programFolder) override;

  protected:
    void CloseRequested() override;

  private:
    void btRecordClick();
    void btStopClick();
    void btContinueClick();
    void btPlayClick();
    void btEditClick();
    void btOpenClick();
    void btSaveClick();
    bool btSaveAsClick();
    bool SaveTo(const std::filesystem::path& path);
    std::filesystem::path RunFileDialog(bool save);
    bool HasCommands() const { return example_.Count() > 0; }
    std::string Message(int n) const;
    int Ask(const std::string& text, UINT style) const;

    TPluginExample& example_;
    std::string programFolder_;
    TFont font_;
};
