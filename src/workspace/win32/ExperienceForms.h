#pragma once
// The experience dialogs and the example language chooser: the handlers of their tables
// (workspace/ExperienceForms.h) over the toolkit's form.

#include <functional>
#include <string>
#include <vector>

#include "forms/win32/Form.h"
#include "workspace/ExperienceForms.h"

class TExampleList;

// Title and comment for the history to be saved; Save closes with OK.
class TSaveExperienceForm : public TFormOf<TSaveExperienceFormId> {
  public:
    TSaveExperienceForm(HWND owner, const std::string& programFolder);
    // After OK: what the user typed (the comment with its line breaks).
    const std::string& Title() const { return title_; }
    const std::string& Comment() const { return comment_; }

  private:
    void btSaveClick();
    std::string title_, comment_;
};

// The stored experiences: their titles and comments changed, files marked to delete on OK.
class TEditExperienceForm : public TFormOf<TEditExperienceFormId> {
  public:
    // On a copy of the owner's paths; `showHelp` shows a help topic once help is built.
    TEditExperienceForm(HWND owner, const std::string& programFolder, const std::vector<std::string>& paths,
                        std::function<void(int topic)> showHelp);
    const TExperienceEditor& Editor() const { return editor_; }

  private:
    void lstExperienceClick();
    void btModifyClick();
    void btDeleteClick();
    void btOKClick();
    void ShowSelected();
    void UpdateButtons();

    TExperienceEditor editor_;
    std::function<void(int)> showHelp_;
};

// The language in which an example's notes are shown; Cancel means the example does not play.
class TSelectLanguageForm : public TFormOf<TSelectLanguageFormId> {
  public:
    TSelectLanguageForm(HWND owner, TExampleList& example);

  private:
    void btOKClick();
    TExampleList& example_;
};
