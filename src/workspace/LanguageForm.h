#pragma once
// The language dialog (Help, "Language...") without a window: its table, its layout, and what
// it decides: the language files it offers, which one it selects, the language it names, and
// what OK does with the choice.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "forms/FormTable.h"
#include "platform/Registry.h"

class TLanguage;
class TXLanguage;

// clang-format off
enum class TLanguageFormId : uint16_t {
    lbLanguageFile, cbLanguageFiles, lbLanguage, GroupBox1, Label2, Label1, btOK, btCancel, btHelp, Count
};
// clang-format on

inline constexpr const char* kLanguageFormName = "LanguageForm";
inline constexpr const char* kLanguageFormCaption = "Language";
inline constexpr int kLanguageHelpTopic = 8;
// Messages of the dialog's texts.
inline constexpr int kMsgLanguageCaption = 138;
inline constexpr int kMsgLanguageFileLabel = 139;
inline constexpr int kMsgLanguageLabel = 140; // lbLanguage's words before the name
inline constexpr int kMsgLanguageNote1 = 141;
inline constexpr int kMsgLanguageNote2 = 142;

std::span<const TComponentRow> LanguageFormRows();
// The dialog has one size: its client area and where its components stand.
TRect LanguageFormClient();
TFormLayout LayoutLanguageForm();

// The entries of cbLanguageFiles: the file names sorted as the list keeps them (letter case
// ignored), and the one equal to the stored choice (letter case counts) selected, or -1.
struct TLanguageFileChoice {
    std::vector<std::string> files;
    int selected = -1;
    bool operator==(const TLanguageFileChoice&) const = default;
};
TLanguageFileChoice OfferLanguageFiles(std::vector<std::string> files,
                                       const std::optional<std::string>& stored);
// The program folder's "Language" folder (no trailing separator).
std::string LanguageFolderOf(const std::string& programFolder);
// The language folder's file for an entry, and lbLanguage for it: "Language: " and its name.
std::string LanguageFileOf(const std::string& programFolder, const std::string& entry);
std::string LanguageLabelOf(const std::string& programFolder, const std::string& entry);
// The two parts of lbLanguage as the window shows them: the words of the message table's language
// ("Language: "), then the name, a text of the entry's own file.
std::string LanguageNameOf(const std::string& programFolder, const std::string& entry);
std::string LanguageLabelPrefix(const TLanguage& language);
// OK with an entry selected: the file becomes the message table and the component texts, its
// name is stored as the choice and read as the language name. False when the entry is empty.
bool AcceptLanguageFile(const std::string& programFolder, const std::string& entry, TRegistryStore& registry,
                        TLanguage& language, TXLanguage& xlanguage, std::string& languageName);
