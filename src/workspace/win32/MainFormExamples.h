#pragma once
// The main window's side of the example shows: the Example Master, the recorder of the user's
// clicks, the player that plays an example back with the real pointer, and the Examples menu.

#include <windows.h>

#include <memory>
#include <string>

#include "examples/ExampleList.h"
#include "examples/Player.h"
#include "forms/win32/Handles.h"
#include "workspace/win32/MainFormHost.h"
#include "workspace/win32/MasterForm.h"

class TOptionPanel;
class TStepCommands;
class TStripCommands;

// What an example show works on: the example, the Master that records and plays it, the window
// as the anchors see it.
struct TExampleSession {
    TPluginExample example;
    std::unique_ptr<TAnchorGeometry> geometry;
    std::unique_ptr<TMasterForm> master;
};

class TExampleRecorder {
  public:
    TExampleRecorder(TMainFormHost& host, TExampleSession& session, TStepCommands& steps,
                     TOptionPanel& options)
        : host_(host), session_(session), steps_(steps), options_(options) {}
    TExampleRecorder(const TExampleRecorder&) = delete;
    TExampleRecorder& operator=(const TExampleRecorder&) = delete;

    bool Recording() const { return recording_; }
    void SetRecording(bool on) { recording_ = on; }
    // A new recording from the first state with the workspace's snapshot, or one that goes on.
    void Start(bool cont);
    // The message filter's part while recording: the mouse's messages over the workspace.
    void Filter(const MSG& m);
    // A command of a popup menu, recorded as a click where the pointer is.
    void RecordSyntheticClick();

  private:
    TMainFormHost& host_;
    TExampleSession& session_;
    TStepCommands& steps_;
    TOptionPanel& options_;
    bool recording_ = false;
};

class TExamplePlayer {
  public:
    TExamplePlayer(TMainFormHost& host, TExampleSession& session, TExampleRecorder& recorder,
                   TStepCommands& steps, TOptionPanel& options, TStripCommands& strip)
        : host_(host), session_(session), recorder_(recorder), steps_(steps), options_(options),
          strip_(strip) {}
    TExamplePlayer(const TExamplePlayer&) = delete;
    TExamplePlayer& operator=(const TExamplePlayer&) = delete;

    // The notes' pop-up, owned by the window.
    void CreateNoteWindow();
    bool Playing() const { return playing_; }
    int32_t PlayIndex() const { return playIndex_; }
    // From the first state, after the image, the notes' language and the snapshot were taken;
    // the end message only for a show started from the main window's menu.
    void Start(bool fromMainWindow);
    // The message filter's part while playing; true swallows the message.
    bool Filter(const MSG& m);
    // The Stop or Break key, after the message that carried it.
    void PlayKey(int action);
    bool Timer(WPARAM id);
    // The Examples menu: a built-in show by name, or a file the user chooses.
    void RunExample(const std::string& name);
    void OpenExampleClick();

  private:
    void Stop(bool ask);
    void Break();
    void EndQuietly();
    // Ends playback at a step that cannot be played, naming it.
    void RefuseStep(int index);
    bool CheckExampleImage();
    bool RestoreSnapshot();
    void ShowImageHint(const std::string& imageName);
    // Whether a played click at this screen point lands in this window or one it owns.
    bool InWorkspace(TShowPoint p) const;
    void ShowPlayTimerTimer();
    void MouseMoveTimerTimer();
    void StartGlide(TShowPoint target);
    void RevealImageRect(const TRect& imageRect, int pane);
    void ShowNote(int32_t time, const std::string& text);
    UINT NoteCodePage() const;
    HWND Window() const { return host_.Form().Handle(); }

    TMainFormHost& host_;
    TExampleSession& session_;
    TExampleRecorder& recorder_;
    TStepCommands& steps_;
    TOptionPanel& options_;
    TStripCommands& strip_;
    bool playing_ = false;
    bool showEndMessage_ = false;
    int32_t playIndex_ = 0;
    TShowPoint moveTarget_;
    TWindowHandle noteWindow_; // the notes' pop-up
    std::wstring noteText_;
};

// The session, its recorder and player, and the Master's and the menus' commands that reach them.
class TExampleShows {
  public:
    static constexpr UINT kSyntheticClick = kSyntheticClickMessage;
    static constexpr UINT kPlayKeyMessage = kSyntheticClickMessage + 1;

    TExampleShows(TMainFormHost& host, TStepCommands& steps, TOptionPanel& options, TStripCommands& strip);
    TExampleShows(const TExampleShows&) = delete;
    TExampleShows& operator=(const TExampleShows&) = delete;

    // The Master and the notes' pop-up over the window.
    void Create();
    void ConnectHandlers();
    // The message filter's part for the shows; true swallows the message.
    bool Filter(MSG& m);
    // The window's messages for the shows: their timers and the two messages above.
    bool HandleMessage(UINT msg, WPARAM wp);
    // Recording or playing: the window's own shortcuts wait.
    bool Running() const { return recorder_.Recording() || player_.Playing(); }

    TPluginExample& Example() { return session_.example; }
    TMasterForm& Master() { return *session_.master; }
    const TAnchorGeometry& Geometry() const { return *session_.geometry; }
    TExampleRecorder& Recorder() { return recorder_; }
    const TExampleRecorder& Recorder() const { return recorder_; }
    TExamplePlayer& Player() { return player_; }
    const TExamplePlayer& Player() const { return player_; }

  private:
    TMainFormHost& host_;
    TStepCommands& steps_;
    TStripCommands& strip_;
    TExampleSession session_;
    TExampleRecorder recorder_;
    TExamplePlayer player_;
};
