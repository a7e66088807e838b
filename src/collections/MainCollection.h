#pragma once
// The main window's side of the colour collection: which file the palette strip's list belongs to,
// and loading and saving it. The window passes the strip's list and shows the message returned.

#include <filesystem>
#include <string>

#include "collections/PaletteList.h"

class TRegistryStore;

inline constexpr const char* kDefaultCollectionFile = "default.col";
inline constexpr const char* kPaletteFileNameValue = "PaletteFileName";

// Message of the language file's [Messages] to show in an error box, or none.
enum class TCollectionMessage { None = 0, LoadFailed = 9, SaveFailed = 10 };

class TMainCollection {
  public:
    TMainCollection(TPaletteList& list, std::string programFolder)
        : list_(list), programFolder_(std::move(programFolder)) {}

    // The current collection file; empty when there is none.
    const std::filesystem::path& FileName() const { return fileName_; }
    void SetFileName(const std::filesystem::path& path) { fileName_ = path; }
    // The strip's hint: the current file's name without its folder, every character kept.
    std::filesystem::path Hint() const;

    // An existing file replaces the list when it loads; a file that fails to load changes
    // nothing (list and current file stay) and returns LoadFailed with the list's Status kept in
    // LastStatus(). A missing file (or empty path) loads the program folder's "default.col" when
    // that exists, else puts the two grass colours into the list and saves them as "default.col".
    // In every case the window then resets the strip's selection, sets Hint() and clears Modified.
    TCollectionMessage LoadCollection(const std::filesystem::path& path);
    // Writes the collection with its 12-byte zero trailer; the old file is replaced only on
    // success, which makes path the current file.
    TCollectionMessage SaveCollection(const std::filesystem::path& path);

    // Start-up: LoadCollection of the "PaletteFileName" setting (empty when absent). The value is
    // a string read and written whole through the registry's wide calls, so that older versions
    // read the same bytes as before for every name the system's code page holds.
    TCollectionMessage LoadAtStartup(TRegistryStore& registry);
    // Exit: writes the current file into "PaletteFileName".
    bool StoreFileName(TRegistryStore& registry) const;

    uint8_t LastStatus() const { return lastStatus_; }
    // The file the last load or save read or wrote (or tried to), for messages 9 and 10.
    const std::filesystem::path& LastPath() const { return lastPath_; }
    std::filesystem::path DefaultCollectionPath() const;

  private:
    TCollectionMessage LoadExisting(const std::filesystem::path& path);

    TPaletteList& list_;
    std::string programFolder_;
    std::filesystem::path lastPath_;
    std::filesystem::path fileName_;
    uint8_t lastStatus_ = kPaletteOk;
};

// The two colours a new collection starts with (RGB); their comments are the interface language's
// messages 147 and 148, or in code page 1251 without them.
inline constexpr int kMsgGrassEarlyMorning = 147;
inline constexpr int kMsgGrassFromPic38 = 148;
void AddGrassColors(TPaletteList& list);
