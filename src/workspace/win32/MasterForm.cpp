#include "workspace/win32/MasterForm.h"

#include <commdlg.h>

#include <cstring>

#include "forms/ModalResult.h"
#include "forms/win32/FileDialog.h"
#include "localization/Language.h"
#include "localization/LanguageChoice.h"
#include "platform/FilePath.h"

using I = TMasterId;

TMasterForm::TMasterForm(HWND owner, TPluginExample& example, std::string programFolder)
    : TFormOf<TMasterId>(MasterFormRows(), {}), example_(example), programFolder_(std::move(programFolder)) {
    const TRect client = MasterFormClient();
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD ex = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_CONTROLPARENT;
    RECT frame{0, 0, client.right, client.bottom};
    AdjustWindowRectEx(&frame, style, FALSE, ex);
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    // The top right corner of the screen's work area: out of the way of the panes.
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    font_ = MakeMessageFont();
    CreateFormWindow({"TMasterForm", kMasterFormName, kMasterFormCaption, style, ex, work.right - w - 8,
                      work.top + 8, w, h, nullptr, owner});
    CreateComponents(font_.Get(), font_.Get());
    PlaceComponents(LayoutMasterForm(), nullptr);
    ApplyTexts(Language(), programFolder_);

    OnClick(I::btRecord, [this] { btRecordClick(); });
    OnClick(I::btStop, [this] { btStopClick(); });
    OnClick(I::btContinue, [this] { btContinueClick(); });
    OnClick(I::btPlay, [this] { btPlayClick(); });
    OnClick(I::btEdit, [this] { btEditClick(); });
    OnClick(I::btOpen, [this] { btOpenClick(); });
    OnClick(I::btSave, [this] { btSaveClick(); });
    OnClick(I::btSaveAs, [this] { btSaveAsClick(); });
    UpdateButtons();
}

std::string TMasterForm::Message(int n) const {
    return Language().GetSectionMessage("Messages", n);
}

int TMasterForm::Ask(const std::string& text, UINT style) const {
    return MessageBoxOwned(text, kMessageCaption, style);
}

void TMasterForm::UpdateButtons() {
    ApplyEnabled(MasterEnabledStates(
        MasterButtonStates(RecordDown(), HasCommands(), Modified, static_cast<bool>(Editor))));
    SetWindowTextA(Handle(), MasterCaption(example_).c_str());
}

void TMasterForm::LanguageChanged(const std::string& programFolder) {
    TFormOf<TMasterId>::LanguageChanged(programFolder);
    UpdateButtons(); // the caption is the Master's own
}

void TMasterForm::ShowMaster() {
    SetDown(I::btRecord, false);
    ShowWindow(Handle(), SW_SHOWNA);
    UpdateButtons();
}

void TMasterForm::HideMaster() {
    ShowWindow(Handle(), SW_HIDE);
    Recording = false;
}

void TMasterForm::btRecordClick() {
    // A second press while recording starts nothing new.
    if (RecordDown()) return;
    SetDown(I::btRecord, true);
    example_.FileName.clear();
    Modified = HasCommands();
    Recording = true;
    if (Events.OnRecord) Events.OnRecord(false);
    UpdateButtons();
}

void TMasterForm::btStopClick() {
    if (Events.OnStop) Events.OnStop();
    Recording = false;
    SetDown(I::btRecord, false);
    Modified = HasCommands();
    UpdateButtons();
}

void TMasterForm::btContinueClick() {
    SetDown(I::btRecord, true);
    Modified = HasCommands();
    Recording = true;
    if (Events.OnRecord) Events.OnRecord(true);
    UpdateButtons();
}

void TMasterForm::btPlayClick() {
    Playing = true;
    HideMaster();
    if (Events.OnPlay) Events.OnPlay();
    UpdateButtons();
}

void TMasterForm::btEditClick() {
    if (!Editor) return;
    const bool recording = RecordDown();
    if (recording && Events.OnPause) Events.OnPause(true);
    const bool ok = Editor(example_);
    if (recording && Events.OnPause) Events.OnPause(false);
    Modified = (ok || Modified) && HasCommands();
    UpdateButtons();
}

void TMasterForm::btOpenClick() {
    if (Modified && Ask(Message(kExampleModifiedMessage), MB_YESNO | MB_ICONQUESTION) == IDYES) btSaveClick();
    const std::filesystem::path path = RunFileDialog(false);
    if (!path.empty() && example_.LoadFromPath(path)) Modified = false;
    UpdateButtons();
}

void TMasterForm::btSaveClick() {
    if (example_.FileName.empty())
        btSaveAsClick();
    else
        SaveTo(example_.CurrentPath());
    UpdateButtons();
}

bool TMasterForm::btSaveAsClick() {
    const std::filesystem::path path = RunFileDialog(true);
    const bool saved = !path.empty() && SaveTo(path);
    UpdateButtons();
    return saved;
}

bool TMasterForm::SaveTo(const std::filesystem::path& path) {
    if (!example_.SaveToPath(path)) return false;
    Modified = false;
    return true;
}

std::filesystem::path TMasterForm::RunFileDialog(bool save) {
    if (FileDialog) return FileDialog(save);
    const std::optional<std::filesystem::path> path =
        AskFileName(Handle(), {save, kExampleFilter, PathFromSystem(programFolder_), kExampleExtension,
                               DWORD(save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST)});
    return path.value_or(std::filesystem::path());
}

void TMasterForm::CloseRequested() {
    if (Events.OnStop) Events.OnStop();
    if (Modified && Ask(Message(kExampleModifiedMessage), MB_YESNO | MB_ICONQUESTION) == IDYES) btSaveClick();
    Recording = false;
    Modified = false;
    example_.Clear();
    example_.FileName.clear();
    SetDown(I::btRecord, false);
    HideMaster();
    UpdateButtons();
}

void TMasterForm::PlaybackEnded() {
    if (!Playing) return;
    Playing = false;
    ShowMaster();
}

void TMasterForm::AskContinueRecording(int n) {
    if (!Playing) return;
    Playing = false;
    if (Ask(kContinueRecordingQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        example_.TrimTo(n < 0 ? 0 : n);
        ShowMaster();
        SetDown(I::btRecord, true);
        Recording = true;
        Modified = HasCommands();
        UpdateButtons();
    } else {
        ShowMaster();
    }
}
