#pragma once
// The example editor ("Edit Example"): the handlers of its table (examples/ExampleEditorModel.h)
// over the toolkit's form, on a private copy of the example.

#include <functional>
#include <string>
#include <vector>

#include "collections/win32/IntEdit.h"
#include "examples/ExampleEditorModel.h"
#include "forms/win32/Form.h"

// Runs the example editor modally, centred on the screen, on `example` (the Example Master's
// Edit... button). The editor works on a copy; only OK writes it back: the example takes every
// command, note, language, the header and the snapshot of the copy (Assign) and the image name
// typed in edtImageName; its image size, checksum and file name stay. Cancel and the close box
// leave the example untouched. Texts come from the loaded language file; `programFolder` is
// where the component texts are looked up. Returns true when the editor was closed with OK.
bool RunExampleEditor(HWND owner, TPluginExample& example, const std::string& programFolder);

class TMasterEditForm : public TFormOf<TMasterEditFormId> {
  public:
    // Time of day in milliseconds, for the stopwatches.
    using TClock = std::function<uint32_t()>;
    TMasterEditForm(HWND owner, const TPluginExample& source, const std::string& programFolder,
                    TClock clock = {});
    ~TMasterEditForm() override;

    // Fills the command list, runs the dialog and, after OK, writes the copy into `target`.
    TModalResult Run(TPluginExample& target);
    const TExampleEditor& Editor() const { return editor_; }
    TIntEdit& DelayBox() { return delay_; }
    // The rows of lstCommands that are selected, in order.
    std::vector<int> SelectedRows() const;

  protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

  private:
    void CreateSpinBox(TIntEdit& box, TMasterEditFormId id, const TFormLayout& layout);
    void CreateCommandList(const TFormLayout& layout);
    // The note box, word-wrapping or not; made again in the same place when that changes.
    void MakeNoteBox(bool wraps);
    void ShowNote(const std::string& text);
    // Rewrites every row and selects exactly `row` (-1: keeps the selection as it was).
    void ShowCommands(int row);
    int CurrentRow() const;
    void UpdateButtons();

    void lstCommandsClick();
    void NoteInserted(int index);
    void btAddNoteClick();
    void btInsertNoteClick();
    void btModifyNoteClick();
    void btAddDelayClick();
    void btInsertDelayClick();
    void btModifyDelayClick();
    void btDeleteCommandClick();
    void MoveClick(int delta);
    void TimerClick(TMasterEditFormId button, TStopwatch& watch, TIntEdit& box);
    void btAddLanguageClick();
    void btRenameLanguageClick();
    void btDeleteLanguageClick();
    void lstLanguageClick();
    void SelectLanguageRow(int row);

    TExampleEditor editor_;
    TClock clock_;
    TIntEdit noteDelay_, delay_;
    HWND commands_ = nullptr; // multi-select, so made here rather than by the toolkit
    HWND note_ = nullptr;
    bool noteWraps_ = true;
    TRect noteRect_{};
    TStopwatch noteWatch_, delayWatch_;
    std::string startCaption_, stopCaption_;
    bool active_ = false;
    bool updating_ = false;
};
