#pragma once
// The main window's decisions about the palette strip and its collection: what the active-colour
// labels show, which commands are enabled, when to ask about a modified collection, what Add,
// Edit, Delete, Open, Save as, Copy, Paste and the from-image tool do to the strip. The window
// runs the dialogs, the message boxes and the clipboard, passes their results in, and carries out
// the returned strip actions (TPaletteActions) and the message to show.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "collections/MainCollection.h"
#include "collections/PalettePanelModel.h"

// Message of the language file asked as a Yes/No question with a warning icon.
inline constexpr int kMsgCollectionModified = 4;
// A collection that cannot be written: save it under another name?
inline constexpr int kMsgCollectionSaveElsewhere = 145;
inline constexpr const char* kCollectionFilter = "Collection (*.col)|*.col";
inline constexpr const char* kCollectionExtension = "col";
inline constexpr size_t kCommentLabelLength = 30;

// lbActiveColor: display form, CMYK with percent signs; empty for a kind without a text form.
std::string ActiveColorText(const TSpaceColor& stored);
// lbComment: the comment up to its first line break, at most 30 characters.
std::string CommentLabelText(const std::string& comment);

// What OnColorChanged shows and enables.
struct TSelectionView {
    bool selected = false;
    TSpaceColor activeColor; // stored form; meaningful only when selected (the old one stays otherwise)
    std::string activeColorText;
    std::string commentText;
    bool editEnabled = false; // btEditColor, mnEditColor
    bool deleteEnabled = false;
};
TSelectionView SelectionView(const TPalettePanelModel& strip);

// CollectionPopupMenu when it opens.
struct TPopupState {
    bool copyEnabled = false;
    bool pasteEnabled = false;
    bool collectionsVisible = false;                // CollectionMenuItem and CollectionDivMenuItem
    std::vector<std::filesystem::path> collections; // captions (file names), as found
};
// `clipboardHasQZ`: the clipboard holds "QZ_ColorCollection format" (the organizer's format does
// not count). `filesFound`: names of the "*.col" files in CollectionsFolder(), every character
// kept.
TPopupState PopupState(const TPalettePanelModel& strip, bool clipboardHasQZ,
                       std::vector<std::filesystem::path> filesFound);

// The question about a modified collection, before Open, before a file of the submenu and at exit.
enum class TSaveStep : uint8_t { None, SaveToCurrent, SaveAs };
struct TModifiedDecision {
    bool ask = false;                    // message 4, Yes/No, warning icon
    TSaveStep onYes = TSaveStep::None;   // when asked and answered Yes
    TSaveStep unasked = TSaveStep::None; // without asking
};
// Yes saves to the current file, through Save as when there is none yet.
TModifiedDecision BeforeOpen(bool modified, bool hasCurrentFile);
// With SaveOnExit set: a modified collection goes to its file without asking; without a file the
// question is asked and Yes runs Save as.
TModifiedDecision AtExit(bool modified, bool hasCurrentFile, bool saveOnExit);

// The colour dialog's start: mode, comment and colour (stored form).
struct TColorDialogStart {
    bool edit = false;
    std::string comment;
    TSpaceColor color;
};

struct TCommandResult {
    TPaletteActions strip;
    int message = 0; // of the language file, in an error box captioned "Chromira Plugin"; 0 none
    bool hintChanged = false;
};

class TPaletteCommands {
  public:
    TPaletteCommands(TPalettePanelModel& strip, TMainCollection& collection)
        : strip_(strip), collection_(collection) {}

    // Start-up: the configured file; a missing one loads "default.col" of the program folder when it
    // exists, else the two grass colours, saved there.
    TCommandResult LoadCollection(const std::filesystem::path& path);
    // A file chosen with Open or from the submenu. One that does not exist is ignored; one that does
    // not load leaves the collection, its file, the selection and Modified as they were.
    TCommandResult OpenCollection(const std::filesystem::path& path);
    TCommandResult SaveCollection(const std::filesystem::path& path);
    // Saving for the modified question, when the step is SaveToCurrent.
    TCommandResult SaveToCurrent() { return SaveCollection(collection_.FileName()); }

    // Folder searched for the submenu: the current collection file's, else the program folder.
    std::filesystem::path CollectionsFolder(const std::string& programFolder) const;

    bool EditEnabled() const { return strip_.Selected() != nullptr; }
    bool CopyEnabled() const { return !strip_.IsEmpty(); }

    // Add and Edit start from the active colour; Edit needs a selection.
    TColorDialogStart AddStart(const TSpaceColor& activeColor) const;
    std::optional<TColorDialogStart> EditStart(const TSpaceColor& activeColor) const;
    // OnDblClick: Edit when there are colours, otherwise Add.
    bool DoubleClickEdits() const { return !strip_.IsEmpty(); }
    // After OK (colour in stored form).
    TPaletteActions AddFromDialog(const TSpaceColor& color, const std::string& comment);
    // The entry keeps its picture and reserved words.
    TPaletteActions EditFromDialog(const TSpaceColor& color, const std::string& comment);
    TPaletteActions Delete() { return strip_.DeleteColor(); }
    // The from-image tool: an RGB colour with an empty comment, as Add does.
    TPaletteActions AddFromImage(const TSpaceColor& color) { return AddFromDialog(color, std::string()); }

    // Bytes for "QZ_ColorCollection format"; none without a selection.
    std::optional<std::vector<uint8_t>> Copy() const;
    // Every colour of the payload, appended; malformed data adds nothing.
    TPaletteActions Paste(std::span<const uint8_t> payload);

  private:
    TCommandResult AfterLoad(TCollectionMessage message);

    TPalettePanelModel& strip_;
    TMainCollection& collection_;
};
