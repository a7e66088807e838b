#include "workspace/Startup.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "collections/PointList.h"
#include "engine/Measurements.h"
#include "forms/MessageFormat.h"
#include "localization/LanguageChoice.h"
#include "localization/PathUtil.h"

uint32_t RunMainRoutine(const std::function<TModalResult()>& createShowAndFree) {
    uint32_t status = kExitOk;
    try {
        if (createShowAndFree() != TModalResult::Ok) status = kExitCancel;
    } catch (...) {
        status = kExitFailure;
    }
    return status;
}

std::string ProgramFolderOf(const std::string& programFile) {
    size_t end = programFile.find_last_of("\\/:");
    if (end == std::string::npos) return {};
    std::string folder = programFile.substr(0, end + 1);
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

std::string MissingFilesText(const std::string& programFile) {
    return "Can't run the plugin because of loss of some files. Please reinstall Chromira Plugin or remove "
           "the "
           "file \"" +
           programFile + "\" manually.";
}

TPlacement PlaceOverHost(const std::optional<TRect>& host, const TRect& fallback, TSize minimum) {
    TRect r = fallback;
    if (host && host->right > host->left && host->bottom > host->top) r = *host;
    return {r.left, r.top, std::max(r.right - r.left, minimum.width),
            std::max(r.bottom - r.top, minimum.height)};
}

void LoadInitialImage(TWorkspaceState& state, const std::vector<std::string>& args) {
    if (args.empty()) throw EStartupError("no exchange file given", TExchangeStatus::NoView);
    state.ExchangeFileName = args[0];
    TBgrImage image;
    TBgr16Image deep;
    TExchangeStatus status = LoadPhotoshopData(state.ExchangeFileName, image, &deep);
    if (status != TExchangeStatus::Ok)
        throw EStartupError(std::string("exchange file: ") + ExchangeStatusText(status), status);
    // The window keeps the image rectangle in 16-bit values.
    if (image.width > kExchangeMaxSide || image.height > kExchangeMaxSide)
        throw EStartupError("exchange file: image too large", TExchangeStatus::BadLayout);
    state.ImageMode = kModeRGB; // the kind of every colour taken from it, at either depth
    state.ModeName = deep.Empty() ? "RGB" : "RGB/16";
    // The copy as the result throws bad_alloc like the image itself.
    state.Workflow.Begin(std::move(image), std::move(deep));
}

std::string WindowCaption(const TWorkspaceState& state) {
    return kWindowCaptionPrefix + state.ModeName;
}

TConfigurationResult LoadConfiguration(TWorkspaceState& state, TRegistryStore& registry,
                                       const std::function<bool(const std::string&)>& fileExists) {
    TConfigurationResult result;
    result.languageFile = InitializeLanguage(state.ProgramFolder, registry, fileExists);
    state.LanguageFile = result.languageFile;

    bool firstRun = false;
    result.settingsTaken = LoadSettings(registry, state.Settings, firstRun);
    state.FirstRun = firstRun;
    TWorkflow& w = state.Workflow;
    w.WhiteLevel = StoredLevel(state.Settings.WhiteLevel);
    w.BlackLevel = StoredLevel(state.Settings.BlackLevel);

    LoadWhitePoints(state.ProgramFolder, w.WhitePoints);
    LoadBlackPoints(state.ProgramFolder, w.BlackPoints);

    w.ActiveColor.kind = state.ImageMode;

    state.Collection = std::make_unique<TMainCollection>(state.Strip.List(), state.ProgramFolder);
    result.collection = state.Collection->LoadAtStartup(registry);
    // Whatever was loaded, the strip starts on its first entry, which is the active colour until
    // the user picks another.
    state.Strip.Reset();
    state.Strip.SetHint(state.Collection->Hint());
    state.Strip.Modified = false;
    if (const TPaletteColor* first = state.Strip.Selected()) w.ActiveColor = PaletteColorToSpaceColor(*first);
    return result;
}

void StartHistory(TWorkspaceState& state, TWorkspaceHistory::TEntryText entryText) {
    TWorkflow& w = state.Workflow;
    w.History.SetEntryText(std::move(entryText));
    // Moving back reads the host's image again from the file it came in.
    w.History.SetReload(ExchangeFileReload(state.ExchangeFileName));
    w.History.SetReload16(ExchangeFileReload16(state.ExchangeFileName));
    w.History.Reset();
    w.Processed = false;
    state.SaveOnExit = true;
}

TShutdownResult SaveConfiguration(TWorkspaceState& state, TRegistryStore& registry) {
    TShutdownResult r;
    if (!state.SaveOnExit) return r;
    r.settingsSaved = SaveSettings(registry, state.Settings);
    const bool white = SaveWhitePoints(state.ProgramFolder, state.Workflow.WhitePoints);
    const bool black = SaveBlackPoints(state.ProgramFolder, state.Workflow.BlackPoints);
    r.pointsSaved = white && black;
    r.collectionNameStored = state.Collection ? state.Collection->StoreFileName(registry) : true;
    return r;
}

std::string FirstRunQuestion(const TLanguage& language) {
    return language.GetSectionMessage("Messages", 32) + "\n\n" + language.GetSectionMessage("Messages", 34);
}

std::string UndoEntryText(const TLanguage& language, int index) {
    return FormatMessageText(language.GetSectionMessage("Messages", 21), {index});
}

std::vector<std::string> PointBoxItems(const TSpaceColorList& points, const std::string& firstPrefix) {
    std::vector<std::string> items;
    for (int i = 0; i < points.Count(); ++i) {
        std::string text;
        FormatSpaceColor(*points[i], text);
        items.push_back(i == 0 ? firstPrefix + " " + text : text);
    }
    return items;
}

TLevel StoredLevel(uint8_t code) {
    return code <= kLevelDeep ? static_cast<TLevel>(code) : kLevelSoft;
}

std::string ListedExperienceTitle(const std::string& title, const std::string& path) {
    if (title.find_first_not_of(" \t\r\n") != std::string::npos) return title;
    return tgpath::ExtractFileName(path);
}

TExperienceListing ListStoredExperiences(const std::string& programFolder,
                                         const std::vector<std::string>& fileNames) {
    TExperienceListing out;
    for (const std::string& name : fileNames) {
        const std::string path = tgpath::Join(programFolder, name);
        TCorrectionList header;
        if (!header.LoadHeaderFromFile(path)) continue;
        out.paths.push_back(path);
        out.titles.push_back(ListedExperienceTitle(header.Title, path));
    }
    return out;
}
