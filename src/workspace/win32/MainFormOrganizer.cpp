// The main window's side of the collection organizer: the Manager button opens it over the
// strip's collection with the main window's file dialogs, and takes its current file back.

#include "workspace/win32/MainFormPalette.h"

#include <commdlg.h>

#include <cstring>

#include "collections/win32/CollectionOrganizerForm.h"
#include "forms/win32/FileDialog.h"
#include "localization/LanguageChoice.h"
#include "localization/ProfileFile.h"
#include "platform/FilePath.h"

namespace {

// The main window's open and save dialogs for collections, owned by the window asking.
std::optional<std::filesystem::path> CollectionFileDialog(HWND owner, const std::filesystem::path& folder,
                                                          bool save) {
    return AskFileName(owner, {save, kCollectionFilter, folder, kCollectionExtension,
                               save ? DWORD(OFN_OVERWRITEPROMPT) : 0});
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

void TStripCommands::OrganizerClick(TRegistryStore& registry) {
    TWorkspaceState& state = host_.State();
    FollowTheChosenLanguage(
        Localizer(),
        ChooseLanguageFile(state.ProgramFolder, ReadLanguageFileName(registry), [](const std::string& f) {
            return GetFileAttributesA(f.c_str()) != INVALID_FILE_ATTRIBUTES;
        }));
    TCollectionOrganizerForm organizer(Handle(), Localizer());
    // Its own keys came through the form localizer; the Tags of "Common" come after them.
    XLanguage(state.ProgramFolder).TranslateTree(organizer, "Common");
    organizer.AttachStrip(*strip_);
    organizer.SetDialogs({[](HWND owner, const std::filesystem::path& folder) {
                              return CollectionFileDialog(owner, folder, false);
                          },
                          [](HWND owner, const std::filesystem::path& folder) {
                              return CollectionFileDialog(owner, folder, true);
                          }});
    organizer.SetCollectionsFolder(commands_->CollectionsFolder(state.ProgramFolder));
    organizer.SetCurrentFile(state.Collection->FileName());
    organizer.ShowModal();
    // The strip takes the organizer's file as its own: its name as the hint, the selection kept
    // within the list as it now is.
    state.Collection->SetFileName(organizer.CurrentFile());
    strip_->SetHint(state.Collection->Hint());
    strip_->Apply(state.Strip.SetPressedButton(state.Strip.PressedButton()));
    strip_->Apply(state.Strip.SetPosition(state.Strip.Position()));
}
