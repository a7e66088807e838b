#pragma once
// The collection organizer (TCollectionOrganizerForm): the palette strip's collection as a list
// of icons, with open, save, copy to, paste from, cut, copy, paste, delete and edit. The handlers
// of its table (collections/CollectionOrganizer.h) over TCollectionOrganizer.

#include <windows.h>

#include <commctrl.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "collections/CollectionOrganizer.h"
#include "collections/win32/PalettePanel.h"
#include "forms/win32/Form.h"
#include "localization/GXLocalizer.h"

// The registered number of "Chromira Colors Format" (registered when the program starts).
UINT ChromiraClipboardFormat();

// The file dialogs the organizer borrows from the main window: each gets its owner and the
// folder to start in, and returns the chosen path or nothing.
struct TCollectionDialogs {
    std::function<std::optional<std::filesystem::path>(HWND owner, const std::filesystem::path& folder)> open;
    std::function<std::optional<std::filesystem::path>(HWND owner, const std::filesystem::path& folder)> save;
};

class TCollectionOrganizerForm : public TFormOf<TCollectionOrganizerId>, public TGXForm {
  public:
    using I = TCollectionOrganizerId;

    // Centred on `owner`; registered with the form localizer (which localizes it at once when it
    // is active).
    TCollectionOrganizerForm(HWND owner, TGXLocalizer* localizer);
    ~TCollectionOrganizerForm() override;

    // The strip whose collection is organized, from now on the edited list; fills the icons.
    void AttachStrip(TPalettePanel& strip);
    void SetDialogs(TCollectionDialogs dialogs) { dialogs_ = std::move(dialogs); }
    void SetCollectionsFolder(const std::filesystem::path& folder) {
        model_.SetCollectionsFolder(folder);
        ShowCaption();
    }
    void SetCurrentFile(const std::filesystem::path& path);
    const std::filesystem::path& CurrentFile() const { return model_.CurrentFile(); }
    const TCollectionOrganizer& Model() const { return model_; }

    void Localize() override;
    void LanguageChanged(const std::string& programFolder) override;

    // The commands, as the tool buttons, menus and keys run them.
    void OpenActionExecute();
    void SaveActionExecute();
    void SaveAsActionExecute();
    void CopyToActionExecute();
    void PasteFromActionExecute();
    void CutActionExecute();
    void CopyActionExecute();
    void PasteActionExecute();
    void DeleteActionExecute();
    void EditActionExecute();
    void AddActionExecute();
    // A file of the Collections submenu, by its place in the last list built.
    void CollectionFileClick(size_t index);
    // Builds the Collections submenu as the Open drop-down does before it opens.
    void RebuildCollectionsMenu();
    const std::vector<TCollectionMenuEntry>& CollectionFiles() const { return collectionFiles_; }
    HMENU CollectionsSubmenu() const { return collectionsMenu_.Get(); }

    // The list view's items: selected indices, selecting (replaces the selection), the captions.
    std::vector<int> SelectedIndices() const;
    void Select(const std::vector<int>& indices);
    int ItemCount() const;
    std::string ItemCaption(int index) const;
    HIMAGELIST Images() const { return images_; }
    // The image of an entry's icon, made when the list first shows it (or here).
    int IconOf(int entry);
    static constexpr int kIconSize = 32;
    // Every message box of the window goes through here (text, caption, style); the default shows
    // it owned by the window.
    std::function<int(const std::string&, const char*, UINT)> ShowMessage;
    // The action states from the selection, the strip and the clipboard.
    void UpdateActions();

  protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    bool PreTranslate(MSG& msg) override;

  private:
    void FillIcons();
    int AddIcon(const TPaletteColor& entry);
    void ItemInfo(LVITEMA& item, bool wide);
    bool ConfirmModified();
    void OpenWithDialog();
    bool Save();
    bool SaveAsWithDialog();
    void ShowResult(const TCollectionOrganizer::TFileResult& r);
    void ShowCaption();
    void ShowError(uint32_t key);
    std::string Text(uint32_t key) const;
    void DropDown(I button, I menu);
    void Layout();
    void DrawDropButton(const DRAWITEMSTRUCT& item);
    bool RunIfEnabled(I action, void (TCollectionOrganizerForm::*command)());

    TCollectionOrganizer model_;
    TPalettePanel* strip_ = nullptr;
    TCollectionDialogs dialogs_;
    HWND list_ = nullptr;
    HIMAGELIST images_ = nullptr;
    // Per entry its image in images_, -1 until it is shown: a change of the list costs the
    // icons in view, not one per colour.
    std::vector<int> iconOf_;
    TFont font_, boldFont_;
    TMenuHandle collectionsMenu_; // the Collections submenu while it is in the Open drop-down
    std::vector<TCollectionMenuEntry> collectionFiles_;
    bool listening_ = false; // told of clipboard changes
};
