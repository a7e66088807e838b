#pragma once
// The form base of every window of the workspace: its window with one trampoline and one
// exception edge, the modal loop, the components created from the window's definition table
// (each window named through SetComponentName), setters by id, and the id -> handler table that
// WM_COMMAND runs through. A window is its table, its portable model and a class of handlers
// derived from TFormOf<its id enum>; workspace/win32/README.md shows the pieces.

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "forms/FormTable.h"
#include "forms/ModalResult.h"
#include "forms/win32/Handles.h"
#include "forms/win32/Text.h"
#include "forms/win32/Windows.h"
#include "localization/Component.h"

class TForm;

// A dialog's frame style and place: its client area of the given size, centred on its owner (or on
// the screen without one). A fixed frame unless other styles are given.
struct TDialogFrame {
    DWORD style, exStyle;
    int x, y, width, height;
};
inline constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
inline constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
TDialogFrame CenteredDialogFrame(HWND owner, const TRect& client, DWORD style = kDialogStyle,
                                 DWORD exStyle = kDialogExStyle);

// The warning for typed text that the interface language's code page cannot store, and the
// reports of what escaped a handler: memory ran out, or the cause is unknown.
inline constexpr int kTextNotStorableMessage = 146;
inline constexpr int kNoMemoryMessage = 1;
inline constexpr int kNotCompletedMessage = 5;

// One component of a form as the text lookups see it: a window, a popup menu or a menu entry.
class TFormComponent : public TLocalizableComponent {
  public:
    TFormComponent(const TComponentRow& row, std::span<const TExtraText> extra);
    int32_t Tag() const override { return row_->tag; }
    bool SetTextProperty(std::string_view property, const std::string& value) override;
    size_t ChildCount() const override { return 0; }
    TLocalizableComponent* Child(size_t) override { return nullptr; }

    const TComponentRow& Row() const { return *row_; }
    HWND Handle() const { return hwnd_; }
    HMENU Menu() const { return menu_; } // a popup menu, or the menu holding an entry
    UINT CommandId() const { return commandId_; }
    // Caption and hint as the language file holds them (its code page), and as shown.
    const std::string& Caption() const { return caption_; }
    const std::string& Hint() const { return hint_; }
    const std::wstring& ShownCaption() const { return shownCaption_; }
    const std::wstring& ShownHint() const { return shownHint_; }
    // A text property besides caption and hint ("ScrollHint", ...), empty until set.
    std::string Extra(std::string_view property) const;
    bool Down() const { return down_; }
    // A caption of the language file; SetShownCaption takes one already converted (a text that
    // holds a name or path of the system's code page).
    void SetCaption(const std::string& caption);
    void SetShownCaption(const std::wstring& caption);
    void SetShownHint(const std::wstring& hint);
    void SetDown(bool down);

  private:
    friend class TForm;
    const TComponentRow* row_;
    std::vector<std::pair<std::string, std::string>> extra_;
    HWND hwnd_ = nullptr;
    HMENU menu_ = nullptr;
    UINT commandId_ = 0;
    std::string caption_, hint_;
    std::wstring shownCaption_, shownHint_;
    bool down_ = false;

    void ShowCaption();
};

class TForm : public TLocalizableComponent {
  public:
    static constexpr UINT kFirstCommandId = 100; // row i has command id 100 + i

    TForm(std::span<const TComponentRow> rows, std::span<const TExtraText> extra);
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    HWND Handle() const { return hwnd_.Get(); }
    std::span<const TComponentRow> Rows() const { return rows_; }
    // Shows the window, runs its loop until EndModal, hides it.
    TModalResult ShowModal();
    void EndModal(TModalResult result);
    TModalResult ModalResult() const { return modal_; }
    // The caption of the form's own window (its components take theirs through SetTextAt).
    void SetFormCaption(const std::string& caption);

    // Components by row index (the typed form gives them by id).
    TFormComponent& ComponentAt(uint16_t index) const { return *components_.at(index); }
    HWND ControlAt(uint16_t index) const { return ComponentAt(index).Handle(); }
    HMENU MenuAt(uint16_t index) const { return ComponentAt(index).Menu(); }
    TFormComponent* FromHandle(HWND hwnd) const;
    // A text of the language file (edit boxes and memos: stored text); a text already converted;
    // stored text (a colour's name, a comment: see forms/win32/Text.h).
    void SetTextAt(uint16_t index, const std::string& text);
    void SetTextAt(uint16_t index, const std::wstring& text);
    void SetStoredTextAt(uint16_t index, const std::string& text);
    // What was typed into an edit box or memo, as stored text; false, after a warning and with the
    // focus on the box, when a character cannot be stored (it would become "?").
    bool TypedTextAt(uint16_t index, std::string& text);
    // The same for an example language's name (forms/win32/Text.h).
    bool TypedExampleLanguageAt(uint16_t index, std::string& text);
    void SetCheckedAt(uint16_t index, bool checked);
    bool CheckedAt(uint16_t index) const;
    void SetEnabledAt(uint16_t index, bool enabled);
    bool EnabledAt(uint16_t index) const;
    void SetDownAt(uint16_t index, bool down);
    void SetVisibleAt(uint16_t index, bool visible);
    // A click on a button or menu entry, a new selection of a drop-down list.
    void OnClickAt(uint16_t index, std::function<void()> handler);
    void OnChangeAt(uint16_t index, std::function<void()> handler);
    // Focus left an edit box.
    void OnExitAt(uint16_t index, std::function<void()> handler);
    // A slider: its range and position; a move by the user runs its change handler.
    void SetScrollRangeAt(uint16_t index, int min, int max);
    void SetScrollPosAt(uint16_t index, int pos);
    int ScrollPosAt(uint16_t index) const;
    static constexpr int kScrollPageStep = 5;
    // Runs the click handler as a click on the component would.
    void ClickAt(uint16_t index);
    // Pops a popup menu up at the mouse position, at a point of the screen, or under a button.
    void PopupAt(uint16_t index);
    void PopupAt(uint16_t index, POINT screen);
    void PopupBelowAt(uint16_t index, HWND button);

    // The texts of the rows with message numbers and the form's caption message, then the texts
    // by Tag from section "Common".
    void ApplyTexts(TLanguage& language, const std::string& programFolder);
    // Another language file was chosen: the form shows its texts at once (ApplyTexts with the
    // global message table unless the form says otherwise).
    virtual void LanguageChanged(const std::string& programFolder);
    // Every form that exists, in the order of their creation.
    static std::vector<TForm*> OpenForms();

    // The form itself carries no Tag; its components are its children.
    int32_t Tag() const override { return 0; }
    bool SetTextProperty(std::string_view, const std::string&) override { return false; }
    size_t ChildCount() const override { return components_.size(); }
    TLocalizableComponent* Child(size_t i) override { return components_.at(i).get(); }

  protected:
    struct TFormWindow {
        const char* className; // registered once, with the form's trampoline
        const char* formName;  // its "Name": the type name without the leading T
        const char* caption;
        DWORD style, exStyle;
        int x, y, width, height;
        HICON icon = nullptr;
        HWND owner = nullptr;
        int16_t captionMessage = 0; // Messages n that replaces the caption, 0 for none
    };
    // Creates the form's window; throws when it cannot be had.
    void CreateFormWindow(const TFormWindow& w);
    // A fixed dialog with a client area of the given size, centred on its owner (or on the screen),
    // whose components take the system's message font.
    struct TDialogWindow {
        const char* className;
        const char* formName;
        const char* caption;
        HWND owner;
        TRect client;
        int16_t captionMessage = 0;
        bool centredOnScreen = false; // else on the owner
    };
    // Creates the dialog's window and components and places them (CreateFormWindow,
    // CreateComponents, PlaceComponents).
    void CreateDialogForm(const TDialogWindow& w, const TFormLayout& layout);
    // The font the components were created with.
    HFONT ComponentFont() const { return font_; }
    // Creates the windows, popup menus and entries of the rows (rows of kind Pane wait for
    // AdoptWindow), each with its font, name, command id and tooltip.
    void CreateComponents(HFONT font, HFONT boldFont);
    // A window that another part (an image pane) made for a row of kind Pane.
    void AdoptWindow(uint16_t index, HWND hwnd);
    // Moves and shows the placed windows; `skip` leaves rows to their owners.
    void PlaceComponents(const TFormLayout& layout, const std::function<bool(uint16_t index)>& skip);
    // The component clicked with Escape or the Cancel key.
    void SetCancelComponent(uint16_t index) { cancel_ = index; }
    // A message box owned by the form while it is visible.
    // The text is one of the language file; the wide form takes a converted one.
    int MessageBoxOwned(const std::string& text, const char* caption, UINT style) const;
    int MessageBoxOwned(const std::wstring& text, const char* caption, UINT style) const;

    // The messages of the form; what it does not handle goes on to TForm::HandleMessage.
    virtual LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
    // A message of the modal loop before dispatch; true when it was consumed.
    virtual bool PreTranslate(MSG&) { return false; }
    // Paints a container (kPaintChildMessage); false leaves it to the face colour.
    virtual bool PaintChild(uint16_t, HDC) { return false; }
    // What escaped a handler (the exception edge): by default a message box over the form with
    // the exception's text, or the language's words for no memory and for an unknown cause.
    virtual void ReportError(TErrorKind kind, const char* what);
    // The window's close button.
    virtual void CloseRequested() { EndModal(TModalResult::Cancel); }

  private:
    bool WarnNotStorable(uint16_t index); // false, after the warning
    friend void LanguageChangedInOpenForms(const std::string& programFolder);
    static std::vector<TForm*>& OpenFormList();
    LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void Command(UINT id, UINT notification, HWND control);
    void AddTooltip(HWND hwnd);
    TFormComponent* FromCommand(UINT id) const;
    void Scrolled(TFormComponent& c, UINT code);

    std::span<const TComponentRow> rows_;
    std::span<const TExtraText> extra_;
    std::vector<std::unique_ptr<TFormComponent>> components_;
    std::vector<std::function<void()>> onClick_, onChange_, onExit_;
    std::vector<TMenuHandle> menus_;
    TWindowHandle hwnd_;
    TWindowHandle tooltip_;
    HFONT font_ = nullptr, boldFont_ = nullptr;
    TFont dialogFont_;     // a dialog's own message font
    std::wstring tipText_; // the hint the tooltip asked for last
    HWND owner_ = nullptr; // disabled while the form runs modally
    std::string formName_;
    uint16_t cancel_ = kFormParent;
    TModalResult modal_ = TModalResult::None;
    int16_t captionMessage_ = 0;
};

// Every open form takes the texts of the language file just chosen.
void LanguageChangedInOpenForms(const std::string& programFolder);

// A form whose components are named by the enum class of its table.
template <class Id> class TFormOf : public TForm {
  public:
    using TForm::TForm;
    TFormComponent& Component(Id id) const { return ComponentAt(RowIndex(id)); }
    HWND Control(Id id) const { return ControlAt(RowIndex(id)); }
    HMENU Menu(Id id) const { return MenuAt(RowIndex(id)); }
    void SetText(Id id, const std::string& text) { SetTextAt(RowIndex(id), text); }
    void SetText(Id id, const std::wstring& text) { SetTextAt(RowIndex(id), text); }
    void SetStoredText(Id id, const std::string& text) { SetStoredTextAt(RowIndex(id), text); }
    bool TypedText(Id id, std::string& text) { return TypedTextAt(RowIndex(id), text); }
    bool TypedExampleLanguage(Id id, std::string& text) { return TypedExampleLanguageAt(RowIndex(id), text); }
    void SetChecked(Id id, bool checked) { SetCheckedAt(RowIndex(id), checked); }
    bool Checked(Id id) const { return CheckedAt(RowIndex(id)); }
    void SetEnabled(Id id, bool enabled) { SetEnabledAt(RowIndex(id), enabled); }
    void SetDown(Id id, bool down) { SetDownAt(RowIndex(id), down); }
    void SetVisible(Id id, bool visible) { SetVisibleAt(RowIndex(id), visible); }
    void OnClick(Id id, std::function<void()> handler) { OnClickAt(RowIndex(id), std::move(handler)); }
    void OnChange(Id id, std::function<void()> handler) { OnChangeAt(RowIndex(id), std::move(handler)); }
    void OnExit(Id id, std::function<void()> handler) { OnExitAt(RowIndex(id), std::move(handler)); }
    void SetScrollRange(Id id, int min, int max) { SetScrollRangeAt(RowIndex(id), min, max); }
    void SetScrollPos(Id id, int pos) { SetScrollPosAt(RowIndex(id), pos); }
    int ScrollPos(Id id) const { return ScrollPosAt(RowIndex(id)); }
    void Click(Id id) { ClickAt(RowIndex(id)); }
    void Popup(Id id) { PopupAt(RowIndex(id)); }
    void Popup(Id id, POINT screen) { PopupAt(RowIndex(id), screen); }
    void PopupBelow(Id id, HWND button) { PopupBelowAt(RowIndex(id), button); }
    void ApplyEnabled(const std::vector<TStateOf<Id>>& states) {
        for (const TStateOf<Id>& s : states)
            SetEnabled(s.id, s.on);
    }
    void ApplyDown(const std::vector<TStateOf<Id>>& states) {
        for (const TStateOf<Id>& s : states)
            SetDown(s.id, s.on);
    }
};

// The text of a window and of an entry of a drop-down list as stored text (forms/win32/Text.h);
// as shown; and in a code page of choice. TypedText sets `fits` false when a typed character has
// no place in the stored text's code page.
std::string WindowText(HWND hwnd);
std::string TypedText(HWND hwnd, bool& fits);
std::string ComboText(HWND combo, int index);
std::wstring WideWindowText(HWND hwnd);
std::wstring WideComboText(HWND combo, int index);
std::string ComboTextIn(HWND combo, int index, UINT codePage);
int ComboSelection(HWND combo);
int ComboCount(HWND combo);
// Replaces a drop-down list's entries from `keep` on and selects one.
// Narrow entries are stored text (titles, names); wide ones are shown as given.
void ComboReplaceFrom(HWND combo, int keep, const std::vector<std::string>& append, int select);
void ComboReplaceFrom(HWND combo, int keep, const std::vector<std::wstring>& append, int select);
// The rows of a list box: text, selection (-1 for none), count; replacing all of them and
// selecting one; replacing one row's text, keeping the selection.
std::string ListText(HWND list, int index);
int ListSelection(HWND list);
int ListCount(HWND list);
void ListReplace(HWND list, const std::vector<std::string>& rows, int select);
void ListReplace(HWND list, const std::vector<std::wstring>& rows, int select);
void ListSetText(HWND list, int index, const std::string& text);
void ListSetText(HWND list, int index, const std::wstring& text);
// Every file of a folder matching a pattern ("*.exp"), in the order the search returns them.
// Files with any of the `skipped` attributes are left out.
std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern,
                                   DWORD skipped = FILE_ATTRIBUTE_DIRECTORY);
// The same through the wide calls, for names the user chose: every character of the folder and
// of the names found is kept, whatever the system's code page holds. The folder may end with its
// separator; an empty one finds nothing.
std::vector<std::filesystem::path> FindFileNames(const std::filesystem::path& folder,
                                                 const std::wstring& pattern,
                                                 DWORD skipped = FILE_ATTRIBUTE_DIRECTORY);
