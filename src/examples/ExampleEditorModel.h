#pragma once
// The example editor without a window: its table and layout, the rows of its command list, and
// what its buttons do to a private copy of the example: notes, delays, the delete walk, moving,
// the languages, the stopwatches, the enabling rules, and OK writing the copy back.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "examples/ExampleList.h"
#include "forms/FormTable.h"

// clang-format off
enum class TMasterEditFormId : uint16_t {
    lbCommands, lstCommands,
    grbNote, lbNoteText, memNote, lbNoteDelay, NoteDelayEdit, btNoteTimer, btAddNote, btInsertNote, btModifyNote,
    GroupBox1, DelayEdit, btTimer, btAddDelay, btInsertDelay, btModifyDelay,
    btDeleteCommand, btMoveUp, btMoveDown,
    GroupBox2, edtLanguage, lstLanguage, btAddLanguage, btRenameLanguage, btDeleteLanguage,
    lbImageName, edtImageName, btOK, btCancel, Count
};
// clang-format on

inline constexpr const char* kMasterEditFormName = "MasterEditForm";
inline constexpr const char* kMasterEditFormCaption = "Edit Example";
inline constexpr int kLanguageNameLimit = 50; // characters of edtLanguage
// The two spin boxes.
inline constexpr int32_t kEditorDelayMin = 0, kEditorDelayMax = 32000, kEditorDelayStep = 500;
inline constexpr const char* kStartTimerCaption = "Start Timer";
inline constexpr const char* kStopTimerCaption = "Stop Timer";
// Keys in section "Common": the rows' Tags start here; texts the window formats itself follow.
inline constexpr int32_t kMasterEditFirstTag = 4000;
inline constexpr int32_t kMasterEditCaptionKey = 4090;
inline constexpr int32_t kStopTimerKey = 4091;

std::span<const TComponentRow> MasterEditFormRows();
TRect MasterEditFormClient();
TFormLayout LayoutMasterEditForm();

// The row of a command in lstCommands, in the example's current language.
std::string CommandRow(const TExampleList& example, int index);

// A note's text for a list row: its line breaks become blanks, as a list box row has one line.
std::string OneLine(const std::string& text);

// A note command read from a file may hold fewer notes than the example has languages: before
// one is written, the missing ones are added empty, so that every language has its note.
void FillMissingNotes(const TExampleList& example, TShowCommand& command);

// Whether a language other than `except` already has the name (letter case ignored): two
// languages of one name could not be told apart in the lists nor by the player.
bool LanguageNameTaken(const std::vector<std::string>& languages, const std::string& name, int except);

// A toggle that measures the time between pressing and releasing, from times of day in ms.
class TStopwatch {
  public:
    bool Running() const { return running_; }
    void Start(uint32_t now) {
        start_ = now;
        running_ = true;
    }
    // The absolute number of milliseconds since Start.
    int32_t Stop(uint32_t now);

  private:
    uint32_t start_ = 0;
    bool running_ = false;
};

// What a click on a row puts into the fields.
struct TRowFill {
    bool note = false;  // memNote and NoteDelayEdit take text and time
    bool delay = false; // DelayEdit takes time
    std::string text;
    int32_t time = 0;
    bool operator==(const TRowFill&) const = default;
};

// The system's multi-line edit box word-wraps a paragraph in time that grows with the square of
// its length: a note with a longer paragraph (text between CR LF) is shown unwrapped.
constexpr size_t kNoteWrapLimit = 10000;
bool NoteWraps(const std::string& text);

// The state of the controls the enabling rules read.
struct TEditorView {
    bool languageSelected = false;
    int currentRow = -1; // the selected row the buttons act on, -1 for none
    int selectedCount = 0;
    bool memoEmpty = true;
    bool memoModified = false;
    int32_t noteDelay = 0;
    int32_t delay = 0;
    bool languageTextEmpty = true;
    bool languageTextTaken = false; // edtLanguage names a language other than the selected one
};

class TExampleEditor {
  public:
    // The copy is made with Assign; an example without languages gets "English"; language 0 is
    // current.
    explicit TExampleEditor(const TPluginExample& source);

    const TPluginExample& Copy() const { return copy_; }
    const std::string& ImageName() const { return imageName_; }
    std::vector<std::string> Rows() const;
    std::string Row(int index) const { return CommandRow(copy_, index); }

    // The index of the new note command (for the current language), -1 when there is no
    // current language.
    int InsertNote(int32_t time, const std::string& text, int index);
    int AddNote(int32_t time, const std::string& text) { return InsertNote(time, text, copy_.Count()); }
    // False when the row is no note command or there is no current language.
    bool ModifyNote(int index, int32_t time, const std::string& text);
    int InsertDelay(int32_t ms, int index);
    int AddDelay(int32_t ms) { return InsertDelay(ms, copy_.Count()); }
    bool ModifyDelay(int index, int32_t ms);
    TRowFill RowClicked(int index) const;

    // Walks the rows from the first: every selected one goes, and the walk stays at its index.
    // Returns the indexes deleted, each as it stood when it went, for the list to do the same.
    std::vector<int> DeleteSelected(std::vector<bool> selected);
    // Exchanges the command with its neighbour (-1 up, +1 down); the new index, or -1.
    int Move(int index, int delta);

    // A name the example has already (letter case ignored) adds nothing: the result is the
    // index of the language with that name, and `added` says whether it is new.
    int AddLanguage(const std::string& name, bool& added);
    // False when there is no such language or another one already has the name.
    bool RenameLanguage(int index, const std::string& name);
    // The language to select afterwards, -1 when nothing was deleted.
    int DeleteLanguage(int index);
    void SelectLanguage(int index) { copy_.SetCurrentLanguage(index); }
    int LanguageCount() const { return static_cast<int>(copy_.Languages.size()); }

    std::vector<TStateOf<TMasterEditFormId>> EnabledStates(const TEditorView& view) const;

    // OK: the source takes everything from the copy and the image name.
    void Accept(TPluginExample& source, const std::string& imageName) const;

  private:
    TPluginExample copy_;
    std::string imageName_;
};
