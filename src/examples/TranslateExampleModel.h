#pragma once
// The example translation window without a window: its table and layout, and what it decides:
// the note rows, what a selected note shows in the two languages, Modify, the languages with
// the refresh of the two language boxes, the caption, saving and the close question.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "examples/ExampleList.h"
#include "forms/FormTable.h"

// clang-format off
enum class TTranslateExampleFormId : uint16_t {
    Panel1, btOpen, btSave, btSaveAs, btHelp,
    lbNotes, lstNotes,
    grbFirstLanguage, cmbFirstLanguage, memFirstLanguage, lbDisplayTime1,
    grbSecondLanguage, cmbSecondLanguage, memSecondLanguage, lbSecondTime, edtSecondTime, btModifySecond,
    grbLanguage, edtLanguage, lstLanguage, btAddLanguage, btRenameLanguage, btDeleteLanguage,
    btExit, Count
};
// clang-format on

inline constexpr const char* kTranslateExampleFormName = "TranslateExampleForm";
inline constexpr const char* kTranslateExampleCaption = "Translate Example";
inline constexpr const char* kTranslateCaptionFormat = "Translate Example: %s";
inline constexpr const char* kNoNotesText = "Example has no notes.";
inline constexpr const char* kSaveModifiedText = "Example was modified. Save it?";
inline constexpr int32_t kSecondTimeMin = 0, kSecondTimeMax = 100000, kSecondTimeStep = 500;
inline constexpr const char* kOpenExampleFilter = "Example (*.epf)|*.epf";
inline constexpr const char* kOpenExampleExtension = "epf";
inline constexpr const char* kSaveExampleFilter = "Example (*.shw)|*.shw";
inline constexpr const char* kSaveExampleExtension = "shw";
// Keys in section "Common": the rows' Tags start here; texts the window formats itself follow.
inline constexpr int32_t kTranslateFirstTag = 4100;
inline constexpr int32_t kTranslateCaptionKey = 4190;       // "Translate Example"
inline constexpr int32_t kTranslateCaptionFormatKey = 4191; // "Translate Example: %s"
inline constexpr int32_t kNoNotesKey = 4192;
inline constexpr int32_t kSaveModifiedKey = 4193;
inline constexpr int32_t kDisplayTimeKey = 4194; // "Display time: %d ms"
inline constexpr const char* kDisplayTimeFormat = "Display time: %d ms";

std::span<const TComponentRow> TranslateExampleFormRows();
TRect TranslateExampleFormClient();
TFormLayout LayoutTranslateExampleForm();

// The entry a language box selects when it takes new items: with no selection before, none; when
// the count changed, the remembered text again (letter case ignored); else the same index; the
// first item when neither is there.
int RefreshedSelection(int oldCount, int oldIndex, const std::string& oldText,
                       const std::vector<std::string>& items);

// What a selected note shows: the first language's text and time label, the second language's
// text and time (the first language's time while its own is 0).
struct TNoteView {
    bool first = false, second = false;
    std::string firstText, firstTimeLabel;
    std::string secondText;
    int32_t secondTime = 0;
    bool operator==(const TNoteView&) const = default;
};

// What closing asks and does.
enum class TCloseAnswer { Yes, No, Cancel };
enum class TCloseStep { Close, SaveThenClose, Stay };
TCloseStep CloseStep(bool modified, TCloseAnswer answer);

class TExampleTranslator {
  public:
    TPluginExample& Example() { return example_; }
    const TPluginExample& Example() const { return example_; }
    const std::vector<int>& NoteIndex() const { return notes_; }
    bool Modified() const { return modified_; }
    int NoteCount() const { return static_cast<int>(notes_.size()); }
    const std::vector<std::string>& Languages() const { return example_.Languages; }

    // Loads the file; the note list is rebuilt either way. A failure leaves the example empty
    // (the error stays in LastError). Modified becomes false. False when it could not be loaded.
    bool Open(const std::filesystem::path& path);
    // The window's caption for the example's file name ("Translate Example" when it has none).
    std::string Caption(const std::string& plain, const std::string& format) const;

    // The rows of lstNotes in a language (it becomes current): "%d) %d ms, %s".
    std::vector<std::string> NoteRows(int language);
    // The note of row `row` in the two languages (-1 for a box without a selection); the first
    // "%d" of the label's format takes the first language's time.
    TNoteView ShowNote(int row, int firstLanguage, int secondLanguage,
                       const std::string& labelFormat = kDisplayTimeFormat);
    // Modify: the second language's note of the row takes the time and the text. False when
    // there is no such row or language.
    bool ModifySecond(int row, int secondLanguage, int32_t time, const std::string& text);

    // As in the editor: a name already there adds nothing (the result is its index); a rename
    // to another language's name does nothing; the last language is not deleted. Each change
    // sets Modified.
    int AddLanguage(const std::string& name, bool& added);
    bool RenameLanguage(int index, const std::string& name);
    bool DeleteLanguage(int index);

    // Writes the example; Modified is cleared only when it was written, so that the close
    // question still guards a translation that could not be saved.
    bool SaveTo(const std::filesystem::path& path);
    bool HasFileName() const { return !example_.FileName.empty(); }

    struct TEnabling {
        bool save, modifySecond, addLanguage, renameLanguage, deleteLanguage;
        bool operator==(const TEnabling&) const = default;
    };
    // `languageTextTaken`: edtLanguage names a language other than the selected one, which
    // Rename would refuse.
    TEnabling Enabled(int noteRow, bool languageTextEmpty, int languageRow,
                      bool languageTextTaken = false) const;

  private:
    TPluginExample example_;
    std::vector<int> notes_;
    bool modified_ = false;
};
