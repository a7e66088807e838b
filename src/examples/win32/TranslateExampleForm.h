#pragma once
// The example translation window ("Translate Example"): the handlers of its table
// (examples/TranslateExampleModel.h) over the toolkit's form, on an example of its own loaded from
// and saved to files.

#include <filesystem>
#include <functional>
#include <string>

#include "collections/win32/IntEdit.h"
#include "examples/TranslateExampleModel.h"
#include "forms/win32/Form.h"

// Asks for the file to open (save false: the ".epf" dialog) or to save to (save true: the
// ".shw" dialog, asking before overwriting); false when the user cancelled.
using TExampleFileChooser = std::function<bool(HWND owner, bool save, std::filesystem::path& path)>;
// The system's open and save dialogs, starting in the program folder.
TExampleFileChooser SystemExampleFileChooser(const std::string& programFolder);

// Runs the translation window modally, centred on the screen; it starts with the open dialog.
void RunTranslateExample(HWND owner, const std::string& programFolder);

class TTranslateExampleForm : public TFormOf<TTranslateExampleFormId> {
  public:
    TTranslateExampleForm(HWND owner, const std::string& programFolder, TExampleFileChooser chooser = {});
    ~TTranslateExampleForm() override;

    // Presses btOpen as soon as the window runs, then runs it until it closes.
    TModalResult Run();
    TIntEdit& SecondTimeBox() { return secondTime_; }

  protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void CloseRequested() override;

  private:
    // True when the window may go on (nothing unsaved, or saved, or dropped by the user).
    bool SettleModified();
    void btOpenClick();
    void btSaveClick();
    void btSaveAsClick();
    void lstNotesClick();
    void btModifySecondClick();
    void btAddLanguageClick();
    void btRenameLanguageClick();
    void btDeleteLanguageClick();
    void lstLanguageClick();
    void BuildNoteRows();
    void RefreshLanguageBoxes();
    void ShowCaption();
    void UpdateButtons();
    std::string Common(int32_t key, const char* fallback) const;

    TExampleTranslator translator_;
    std::string programFolder_;
    TExampleFileChooser chooser_;
    TIntEdit secondTime_;
    bool active_ = false;
    bool updating_ = false;
};
