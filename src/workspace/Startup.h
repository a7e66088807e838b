#pragma once
// Start-up and shutdown of the workspace without a window: the state the main window works on,
// the main routine's exit status, the program folder, placing the window over the host's, and
// the steps that read and write the image, the texts and the configuration.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "collections/MainCollection.h"
#include "collections/PaletteList.h"
#include "collections/PalettePanelModel.h"
#include "engine/MyLists.h"
#include "engine/RefRegions.h"
#include "engine/SpaceColor.h"
#include "exchange/ExchangeFile.h"
#include "experiences/CorrectionList.h"
#include "forms/ModalResult.h"
#include "platform/Registry.h"
#include "workspace/Layout.h"
#include "workspace/Settings.h"
#include "workspace/Workflow.h"

class TLanguage;

inline constexpr int kExitOk = 0;
inline constexpr int kExitCancel = 1;
// The platform's out-of-memory result: start-up or the window failed.
inline constexpr uint32_t kExitFailure = 0x8007000E;

inline constexpr const char* kWindowCaptionPrefix = "Chromira Plugin 3.2.0, ";
inline constexpr const char* kHelpFileName = "QZPRu.Chm";
// The private message FormShow posts itself (added to the user-message base).
inline constexpr unsigned kFirstRunMessageOffset = 153;
// Help topic of "Your first step".
inline constexpr int kFirstStepHelpTopic = 20;

// The main routine: 0 after OK, 1 after any other close, kExitFailure when creating, showing or
// freeing the window throws.
uint32_t RunMainRoutine(const std::function<TModalResult()>& createShowAndFree);

// The folder of the program's file without the trailing separator; empty when the name has none.
std::string ProgramFolderOf(const std::string& programFile);
// The message shown when the program folder comes out empty.
std::string MissingFilesText(const std::string& programFile);

struct TPlacement {
    int32_t left = 0, top = 0, width = 0, height = 0;
    bool operator==(const TPlacement&) const = default;
};
// Over the host window: its top-left corner, its size but never below the minimum. Without a
// usable host rectangle the fallback (the screen's work area) stands in for it.
TPlacement PlaceOverHost(const std::optional<TRect>& host, const TRect& fallback, TSize minimum);

// Start-up cannot go on: no image to work on.
class EStartupError : public std::runtime_error {
  public:
    EStartupError(const std::string& what, TExchangeStatus status)
        : std::runtime_error(what), status_(status) {}
    TExchangeStatus Status() const { return status_; }

  private:
    TExchangeStatus status_;
};

// What the main window works on besides the workflow: where it came from and what it keeps on
// exit. The images, regions, point lists, options, tools and the history live in Workflow.
struct TWorkspaceState {
    std::string ProgramFolder;
    std::string ExchangeFileName;
    uint32_t ImageMode = kModeRGB;
    std::string ModeName = "RGB";
    TWorkflow Workflow;

    TPalettePanelModel Strip; // the palette strip, its collection and its Modified flag
    std::unique_ptr<TMainCollection> Collection;

    TSettingsBlob Settings;
    std::string LanguageFile;
    bool FirstRun = false;
    bool SaveOnExit = false;
    int LeftScale = 1;

    // 0, 0, width, height of the initial image.
    TRect ImageRect() const { return {0, 0, Workflow.Initial.width, Workflow.Initial.height}; }
};

// Reading the host's image: the first argument names the exchange file; the initial image, its
// copy as the result, mode "RGB", and the light and dark points (the workflow begins on the
// image). Throws EStartupError (no argument, or the file cannot be read) or std::bad_alloc (no
// memory for the image).
void LoadInitialImage(TWorkspaceState& state, const std::vector<std::string>& args);
// "Chromira Plugin 3.2.0, RGB".
std::string WindowCaption(const TWorkspaceState& state);

struct TConfigurationResult {
    std::string languageFile;
    bool settingsTaken = false;
    TCollectionMessage collection = TCollectionMessage::None;
};
// Reading the configuration: the language file into the global text objects, the settings blob,
// the point lists (two built-in entries each when a file cannot be read), the active colour's
// model and the collection named in the registry.
TConfigurationResult LoadConfiguration(TWorkspaceState& state, TRegistryStore& registry,
                                       const std::function<bool(const std::string&)>& fileExists);
// Starting the history: step 0 (its entry texts from Messages 21), and persisting on exit.
void StartHistory(TWorkspaceState& state,
                  TWorkspaceHistory::TEntryText entryText = TWorkspaceHistory::DefaultEntryText);

struct TShutdownResult {
    bool settingsSaved = true;
    bool pointsSaved = true;
    bool collectionNameStored = true;
};
// Keeping the configuration when SaveOnExit is set (the window has copied its controls into
// Settings): the settings blob, the point lists and the collection's name.
TShutdownResult SaveConfiguration(TWorkspaceState& state, TRegistryStore& registry);

// Messages 32, an empty line, Messages 34.
std::string FirstRunQuestion(const TLanguage& language);
// Entry text of cmbUndo for step `index` (Messages 21).
std::string UndoEntryText(const TLanguage& language, int index);

// A level code of the settings record; a code past "deep" reads as "soft".
TLevel StoredLevel(uint8_t code);

// The stored experiences in the program folder: every "*.exp" file the directory search
// returned, in its order, whose header can be read; the paths and the titles cmbExperience shows.
struct TExperienceListing {
    std::vector<std::string> paths;
    std::vector<std::string> titles;
};
// How an experience is listed: its title, or its file name when the title is blank, so that no
// row of the list is empty.
std::string ListedExperienceTitle(const std::string& title, const std::string& path);
TExperienceListing ListStoredExperiences(const std::string& programFolder,
                                         const std::vector<std::string>& fileNames);

// Items of cmbWhitePoints and cmbBlackPoints: the text form of each point, the first prefixed
// with Messages 16 and a blank.
std::vector<std::string> PointBoxItems(const TSpaceColorList& points, const std::string& firstPrefix);
