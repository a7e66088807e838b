// The main window's side of the collection organizer: the Manager button opens it over the
// strip's collection with the main window's file dialogs, and takes its current file back.

#include "workspace/win32/MainForm.h"

#include <commdlg.h>

#include <cstring>

#include "collections/win32/CollectionOrganizerForm.h"
#include "localization/LanguageChoice.h"
#include "localization/ProfileFile.h"

namespace {

using I = TMainId;

// "Collection (*.col)|*.col" as the common dialogs take it: pairs ended by NULs.
std::string DialogFilter() {
    std::string f = kCollectionFilter;
    for (char& c : f)
        if (c == '|') c = '\0';
    f.push_back('\0');
    f.push_back('\0');
    return f;
}

// The main window's open and save dialogs for collections, owned by the window asking.
std::optional<std::string> CollectionFileDialog(HWND owner, const std::string& folder, bool save) {
    std::string path(MAX_PATH, '\0');
    const std::string filter = DialogFilter();
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = path.data();
    ofn.nMaxFile = static_cast<DWORD>(path.size());
    ofn.lpstrInitialDir = folder.c_str();
    ofn.lpstrDefExt = kCollectionExtension;
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | (save ? OFN_OVERWRITEPROMPT : 0);
    if (!(save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn))) return std::nullopt;
    path.resize(strlen(path.c_str()));
    return path;
}

// Start-up gives the form localizer Russian whatever file was chosen; the organizer, its only
// window, speaks the chosen file's language, its questions and errors included.
void FollowTheChosenLanguage(TGXLocalizer* localizer, const std::string& file) {
    const std::optional<TProfileFile> ini = localizer ? TProfileFile::FromFile(file) : std::nullopt;
    if (!ini) return;
    const auto id = static_cast<uint16_t>(ini->ReadInteger("Language", "LangId", 0) & 0xFFFF);
    if (id && id != localizer->CurrentLangId) localizer->SetLanguage(id);
}

} // namespace

void TMainForm::ConnectOrganizerHandlers() {
    OnClick(I::CollectionManagerSpeedButton, [this] { CollectionManagerSpeedButtonClick(); });
}

void TMainForm::CollectionManagerSpeedButtonClick() {
    FollowTheChosenLanguage(
        Localizer(),
        ChooseLanguageFile(state_.ProgramFolder, ReadLanguageFileName(*registry_), [](const std::string& f) {
            return GetFileAttributesA(f.c_str()) != INVALID_FILE_ATTRIBUTES;
        }));
    TCollectionOrganizerForm organizer(Handle(), Localizer());
    // Its own keys came through the form localizer; the Tags of "Common" come after them.
    XLanguage(state_.ProgramFolder).TranslateTree(organizer, "Common");
    organizer.AttachStrip(*strip_);
    organizer.SetDialogs(
        {[](HWND owner, const std::string& folder) { return CollectionFileDialog(owner, folder, false); },
         [](HWND owner, const std::string& folder) { return CollectionFileDialog(owner, folder, true); }});
    organizer.SetCollectionsFolder(commands_->CollectionsFolder(state_.ProgramFolder));
    organizer.SetCurrentFile(state_.Collection->FileName());
    organizer.ShowModal();
    // The strip takes the organizer's file as its own: its name as the hint, the selection kept
    // within the list as it now is.
    state_.Collection->SetFileName(organizer.CurrentFile());
    strip_->SetHint(state_.Collection->Hint());
    strip_->Apply(state_.Strip.SetPressedButton(state_.Strip.PressedButton()));
    strip_->Apply(state_.Strip.SetPosition(state_.Strip.Position()));
}
