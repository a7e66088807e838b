#pragma once
// The collection organizer without a window: its table and layout, and the model that works on
// the palette strip's collection. The model opens, saves, cuts, copies, pastes, deletes and
// edits entries of the strip's list, keeps the current file and the caption, decides which
// actions are enabled, and plans the icons. The window (TCollectionOrganizerForm) runs the
// dialogs, message boxes and the clipboard, and carries out the returned strip actions.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "collections/PackedDib.h"
#include "collections/PalettePanelModel.h"
#include "forms/FormTable.h"

// clang-format off
enum class TCollectionOrganizerId : uint16_t {
    CollectionToolBar, OpenToolButton, OpenDropButton, SaveToolButton, SaveDropButton,
    AddToolButton, ShowImagesToolButton, CutToolButton, CopyToolButton, PasteToolButton, DeleteToolButton,
    ColorListView,
    OpenPopupMenu, CollectionsMenuItem, PasteFromMenuItem,
    SavePopupMenu, SaveAsMenuItem, CopyToMenuItem,
    // The list view's own popup menu: one entry per action.
    ColorPopupMenu, OpenAction, SaveAction, SaveAsAction, CutAction, CopyAction, CopyToAction,
    PasteAction, PasteFromAction, DeleteAction, AddAction, EditAction,
    Count
};
// clang-format on

inline constexpr const char* kCollectionOrganizerName = "CollectionOrganizerForm";
inline constexpr const char* kCollectionOrganizerCaption = "Collection Organizer";
inline constexpr const char* kErrorCaption = "Error";
inline constexpr const char* kQuestionCaption = "Chromira Plugin";

std::span<const TComponentRow> CollectionOrganizerRows();
// The client size the window opens with, and the smallest one it can be sized to.
TRect CollectionOrganizerClient();
TRect CollectionOrganizerMinimumClient();
// The tool bar across the top, the list view filling the rest of a client area of that size.
TFormLayout LayoutCollectionOrganizer(int32_t width, int32_t height);

// Keys of section "Common" the window applies itself through the form localizer.
enum TOrganizerKey : uint32_t {
    kKeyCaption = 600,
    kKeyCollections = 601,
    kKeyModified = 602,
    kKeyNotPalette = 603,
    kKeyBadVersion = 604,
    kKeyReadError = 605,
    kKeyWriteError = 606,
    kKeyPasteRefused = 607,
};
// What the form localizer's table sets: key, component, property and a suffix ("..." for
// those that open a dialog).
struct TOrganizerText {
    uint32_t key;
    TCollectionOrganizerId id;
    const char* property;
    const char* suffix;
};
std::span<const TOrganizerText> OrganizerTexts();
// The English default of a message key (602..606), used when the language has no such key.
const char* OrganizerDefaultText(uint32_t key);
// The message key of a TPaletteList status, 0 for success.
uint32_t StatusMessageKey(uint8_t status);

// The name shown for a file: its name when it lies directly in the collections folder
// (compared ignoring case), else the whole path; without the extension in both cases.
std::string CollectionDisplayName(const std::string& path, const std::string& collectionsFolder);
// The same name as the path gives it, whatever the system's code page can hold.
std::filesystem::path CollectionDisplayPath(const std::filesystem::path& path,
                                            const std::filesystem::path& collectionsFolder);
// The base caption alone for "Default" (any case) and for no file, else "name - base".
std::string OrganizerCaption(const std::string& displayName, const std::string& baseCaption);

// One entry of the Collections submenu; both keep every character of the name.
struct TCollectionMenuEntry {
    std::filesystem::path caption; // file name without extension
    std::filesystem::path hint;    // full path
};
// `collectionsFolder` ends with its separator; the entries in name order, letter case ignored.
std::vector<TCollectionMenuEntry> CollectionMenuEntries(const std::filesystem::path& collectionsFolder,
                                                        const std::vector<std::filesystem::path>& fileNames);

// The icon of one entry: the picture centred on white when there is one to draw, else filled.
struct TIconPlan {
    uint32_t color = 0; // fill, bytes R, G, B, 0; white behind a picture
    bool picture = false;
    TDibInfo dib; // the picture's header inside the entry's DIB
    TRect dst;    // where the picture goes on the icon, at its own size
    int32_t srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0; // the part of the picture shown
};
TIconPlan PlanIcon(const TPaletteColor& entry, bool drawPictures, int32_t iconWidth, int32_t iconHeight);

// After a refill: the remembered index, the last one when the list became shorter, -1 when empty
// or when nothing was selected before.
int ReselectIndex(int remembered, int count);

// Enabled states of the actions, their tool buttons and menu entries.
struct TOrganizerState {
    bool attached = false;
    int selectedCount = 0;
    bool clipboardHasColors = false;
};
std::vector<TStateOf<TCollectionOrganizerId>> OrganizerEnabledStates(const TOrganizerState& s);

class TCollectionOrganizer {
  public:
    using TFileExists = std::function<bool(const std::filesystem::path&)>;

    explicit TCollectionOrganizer(TFileExists fileExists);

    // Remembers the caption, the strip and its list as the edited list.
    void Attach(TPalettePanelModel& strip, const std::string& baseCaption);
    bool Attached() const { return strip_ != nullptr; }
    TPalettePanelModel& Strip() const { return *strip_; }
    bool EditingStrip() const { return strip_ && edited_ == &strip_->List(); }

    // Kept with a trailing separator.
    void SetCollectionsFolder(const std::filesystem::path& folder);
    const std::filesystem::path& CollectionsFolder() const { return folder_; }
    void SetCurrentFile(const std::filesystem::path& path);
    const std::filesystem::path& CurrentFile() const { return currentFile_; }
    // The caption with the file's name in the system's code page; DisplayPath() is that name whole.
    const std::string& Caption() const { return caption_; }
    std::filesystem::path DisplayPath() const { return CollectionDisplayPath(currentFile_, folder_); }
    const std::string& BaseCaption() const { return baseCaption_; }
    void SetBaseCaption(const std::string& caption);

    struct TFileResult {
        bool done = false;     // the file was read or written
        bool ignored = false;  // no such file: nothing happened
        uint32_t message = 0;  // message key to show in an error box, 0 none
        bool refill = false;   // the icons are out of date
        TPaletteActions strip; // for the strip's window
    };
    // A missing name is looked for in the collections folder, then ignored. A file that does not
    // load leaves the edited list as it was and, when that is the strip's, no current file.
    TFileResult OpenFile(const std::filesystem::path& path);
    // Writes the edited list without the trailer; the old file is replaced only on success.
    TFileResult SaveFile(const std::filesystem::path& path);

    // Before Open and a file of the submenu: ask "Collection Was Modified"?
    bool AskBeforeOpen() const { return EditingStrip() && strip_->Modified; }
    // Save: the current file, or none (Save As runs instead).
    bool SaveNeedsName() const { return currentFile_.empty(); }

    // Copy To: a collection of the selected entries is edited while Save As runs.
    void BeginCopyTo(std::span<const int> selected);
    // Paste From: a new empty collection is edited while Open runs.
    void BeginPasteFrom();
    // Back to the strip's list; after Paste From the entries read are appended to the strip.
    TFileResult EndTemporary();

    // "Chromira Colors Format" bytes of the selected entries, in list order.
    std::vector<uint8_t> Copy(std::span<const int> selected) const;
    // Every complete colour of the payload, appended through the strip's add operation; false
    // when the payload could not be read, is too large or its colours do not fit in memory
    // (nothing added; the caller says kKeyPasteRefused).
    bool Paste(std::span<const uint8_t> payload, TPaletteActions& actions);
    // Removes the selected entries; true when something was removed.
    bool Delete(std::span<const int> selected, TPaletteActions& actions);
    // Add starts from the first selected entry's colour, or white; the new colour is appended
    // through the strip's add operation (which selects it and sets Modified).
    TSpaceColor AddStart(std::span<const int> selected) const;
    void AddFromDialog(const TSpaceColor& color, const std::string& comment, TPaletteActions& actions);
    // The colour dialog's start for an entry: its comment and colour (stored form).
    std::optional<std::pair<std::string, TSpaceColor>> EditStart(int index) const;
    // After OK: the entry takes the colour and the comment, keeping picture and reserved words.
    bool EditFromDialog(int index, const TSpaceColor& color, const std::string& comment,
                        TPaletteActions& actions);

  private:
    TFileExists fileExists_;
    TPalettePanelModel* strip_ = nullptr;
    TPaletteList* edited_ = nullptr;
    TPaletteList temporary_;
    bool pasteFrom_ = false;
    std::filesystem::path folder_, currentFile_;
    std::string caption_, baseCaption_;
};
