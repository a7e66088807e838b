#pragma once
// The language dialog (Help, "Language..."): the handlers of its table (workspace/LanguageForm.h)
// over the toolkit's form.

#include <functional>
#include <string>

#include "forms/win32/Form.h"
#include "platform/Registry.h"
#include "workspace/LanguageForm.h"

class TLanguageForm : public TFormOf<TLanguageFormId> {
  public:
    // Over the owner, for the program folder's language files and the configuration's choice.
    // `showHelp` shows a help topic; null leaves Help disabled (no help file).
    TLanguageForm(HWND owner, const std::string& programFolder, TRegistryStore& registry,
                  std::function<void(int topic)> showHelp);

  protected:
    void LanguageChanged(const std::string& programFolder) override;

  private:
    void cbLanguageFilesChange();
    void btOKClick();
    std::string SelectedFile() const;

    std::string programFolder_;
    TRegistryStore& registry_;
    std::function<void(int)> showHelp_;
};
