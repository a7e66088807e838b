// The Examples menu's translation window: it works on example files of its own, so the main
// window only opens it.
#include "examples/win32/TranslateExampleForm.h"
#include "workspace/win32/MainForm.h"

using I = TMainId;

void TMainForm::ConnectTranslateHandlers() {
    OnClick(I::mnTranslateExample, [this] { RunTranslateExample(Handle(), state_.ProgramFolder); });
}
