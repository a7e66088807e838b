#pragma once
// The experience dialogs without a window: the save dialog and the management dialog, their
// tables and layouts, and what they decide: saving the history under a title, applying a stored
// experience, and the management dialog's list, selection, button states, Modify and Delete.
// The example language chooser lives here as well: a list and two buttons.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "experiences/CorrectionList.h"
#include "forms/FormTable.h"

class TWorkflow;
class TLanguage;

// clang-format off
enum class TSaveExperienceFormId : uint16_t {
    lbTitle, edtTitle, lbComment, memComment, btSave, btCancel, Count
};
enum class TEditExperienceFormId : uint16_t {
    lbExperience, lstExperience, lbTitle, edtTitle, lbComment, memComment, btModify, btDelete, btOK, btCancel,
    btHelp, Count
};
enum class TSelectLanguageFormId : uint16_t {
    lbSelectLanguage, lstLanguages, btOK, btCancel, Count
};
// clang-format on

inline constexpr const char* kSaveExperienceFormName = "SaveExperienceForm";
inline constexpr const char* kEditExperienceFormName = "EditExperienceForm";
inline constexpr const char* kSelectLanguageFormName = "SelectLanguageForm";
inline constexpr int16_t kSaveExperienceCaptionMessage = 114;
inline constexpr int16_t kEditExperienceCaptionMessage = 115;
inline constexpr const char* kSelectLanguageFormCaption = "Language of the example";
inline constexpr int kSelectLanguageCaptionMessage = 143;
inline constexpr int kMsgSelectLanguageLabel = 144;
inline constexpr int kExperienceTitleLimit = 100; // characters of edtTitle
inline constexpr int kEditExperienceHelpTopic = 9;
inline constexpr int kExperienceSaveFailedMessage = 2;
inline constexpr int kExperienceOpenFailedMessage = 137; // the file is damaged

std::span<const TComponentRow> SaveExperienceFormRows();
std::span<const TComponentRow> EditExperienceFormRows();
std::span<const TComponentRow> SelectLanguageFormRows();
// Each dialog has one size: its client area and where its components stand.
TRect SaveExperienceFormClient();
TFormLayout LayoutSaveExperienceForm();
TRect EditExperienceFormClient();
TFormLayout LayoutEditExperienceForm();
TRect SelectLanguageFormClient();
TFormLayout LayoutSelectLanguageForm();

// Save: the history gets the title and the comment and is written to the folder's next free
// experience name. status: kExpOk or kExpWriteError; `path` is the file written or attempted.
bool SaveHistoryAsExperience(TCorrectionList& history, const std::string& folder, const std::string& title,
                             const std::string& comment, std::string& path, uint8_t& status);

// Apply: reads the file completely and appends its corrections after the current step in one
// pass; a file that cannot be read changes nothing, so the processed image is kept. Returns the
// status of the read (kExpOk when it was read).
uint8_t ApplyStoredExperience(TWorkflow& workflow, const std::string& path);
// The message Apply shows for a read status, naming the file: empty when it was read.
std::string ApplyFailureText(const TLanguage& language, uint8_t status, const std::string& path);

// The management dialog's model: a copy of the caller's paths, the titles parallel to them, the
// selected item with its title and comment as last read or written, and the files to delete.
class TExperienceEditor {
  public:
    explicit TExperienceEditor(std::vector<std::string> paths);

    const std::vector<std::string>& Paths() const { return paths_; }
    const std::vector<std::string>& Titles() const { return titles_; }
    const std::vector<std::string>& ToDelete() const { return toDelete_; }
    int Selected() const { return selected_; }
    const std::string& Title() const { return title_; }
    const std::string& Comment() const { return comment_; }

    // Selects an item (-1 for none) and reads its header; an unreadable one shows empty texts.
    void Select(int index);
    // btModify: the shown texts differ from the remembered ones; btDelete: an item is selected.
    bool ModifyEnabled(const std::string& title, const std::string& comment) const;
    bool DeleteEnabled() const { return selected_ >= 0; }
    // Writes the selected file again with the new title and comment, keeping its corrections.
    // False with a status when it could not be read (kExpNotExperience ... kExpReadError) or
    // written (kExpWriteError); nothing is remembered then.
    bool Modify(const std::string& title, const std::string& comment, uint8_t& status);
    // The selected item leaves the lists and its file waits for Commit; the item now at its
    // place (or the last one) is selected.
    void Delete();
    // OK: the files to delete are deleted. Returns how many could not be.
    int Commit();

  private:
    std::vector<std::string> paths_, titles_, toDelete_;
    TCorrectionList list_;
    int selected_ = -1;
    std::string title_, comment_;
};

// The example language chooser: the row selected for the example's current language, -1 when
// it names no row.
int SelectedLanguageRow(int languageCount, int currentLanguage);
