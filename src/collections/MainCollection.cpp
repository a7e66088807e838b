#include "collections/MainCollection.h"

#include "collections/ProgramFiles.h"
#include "localization/LanguageChoice.h"
#include "platform/FilePath.h"
#include "platform/Registry.h"

void AddGrassColors(TPaletteList& list) {
    // "Трава рано утром" and "Трава из PIC38" in code page 1251, unless the interface language names
    // them: stored text is in that language's code page, so an English interface on a Western
    // system would show these bytes as "Òðàâà ðàíî óòðîì".
    static const char kEarlyMorning[] = "\xD2\xF0\xE0\xE2\xE0 \xF0\xE0\xED\xEE \xF3\xF2\xF0\xEE\xEC";
    static const char kFromPic38[] = "\xD2\xF0\xE0\xE2\xE0 \xE8\xE7 PIC38";
    const auto named = [](int message, const char* fallback) {
        const std::string text = Language().GetSectionMessage("Messages", message);
        return text.empty() ? std::string(fallback) : text;
    };
    list.Add(std::make_unique<TPaletteColor>(MakePaletteColor(TSpaceColor{kModeRGB, {55, 92, 25, 0}},
                                                              named(kMsgGrassEarlyMorning, kEarlyMorning))));
    list.Add(std::make_unique<TPaletteColor>(
        MakePaletteColor(TSpaceColor{kModeRGB, {95, 117, 73, 0}}, named(kMsgGrassFromPic38, kFromPic38))));
}

std::filesystem::path TMainCollection::Hint() const {
    return PathFileName(fileName_);
}

std::filesystem::path TMainCollection::DefaultCollectionPath() const {
    return PathFromSystem(JoinPath(programFolder_, kDefaultCollectionFile));
}

TCollectionMessage TMainCollection::LoadExisting(const std::filesystem::path& path) {
    lastPath_ = path;
    TPaletteList fresh;
    bool ok = false;
    try {
        TFileStream in(path.native(), TFileStream::Mode::Read);
        ok = LoadCollectionWithTrailer(in, fresh);
    } catch (const std::exception&) {
        fresh.Status = kPaletteReadError;
    }
    lastStatus_ = fresh.Status;
    if (!ok) return TCollectionMessage::LoadFailed;
    list_.Swap(fresh);
    fileName_ = path;
    return TCollectionMessage::None;
}

TCollectionMessage TMainCollection::LoadCollection(const std::filesystem::path& path) {
    lastStatus_ = kPaletteOk;
    if (FileExistsAt(path)) return LoadExisting(path);
    // Never overwrite an existing default collection: it may be this or another user's colours.
    const std::filesystem::path defaultPath = DefaultCollectionPath();
    if (FileExistsAt(defaultPath)) return LoadExisting(defaultPath);
    TPaletteList fresh;
    AddGrassColors(fresh);
    list_.Swap(fresh);
    return SaveCollection(defaultPath);
}

TCollectionMessage TMainCollection::SaveCollection(const std::filesystem::path& path) {
    lastPath_ = path;
    std::string reason;
    bool ok = !path.empty() &&
              SaveFileSafely(
                  path.native(), [this](TStream& s) { return SaveCollectionWithTrailer(s, list_); }, reason);
    if (!ok) {
        list_.Status = kPaletteWriteError;
        lastStatus_ = kPaletteWriteError;
        return TCollectionMessage::SaveFailed;
    }
    lastStatus_ = kPaletteOk;
    fileName_ = path;
    return TCollectionMessage::None;
}

TCollectionMessage TMainCollection::LoadAtStartup(TRegistryStore& registry) {
    std::filesystem::path path;
    if (!registry.ReadPath(kPluginRegistryKey, kPaletteFileNameValue, path)) path.clear();
    return LoadCollection(path);
}

bool TMainCollection::StoreFileName(TRegistryStore& registry) const {
    return registry.WritePath(kPluginRegistryKey, kPaletteFileNameValue, fileName_);
}
