#pragma once
// The main window's palette strip and its commands: the buttons above it and its popup menu,
// the collection files, the clipboard, the point-list dialogs, the colour the from-image tool
// measures and the collection organizer.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "collections/PaletteCommands.h"
#include "collections/win32/PalettePanel.h"
#include "examples/ExampleSnapshot.h"
#include "forms/win32/Handles.h"
#include "platform/Registry.h"
#include "workspace/win32/MainFormHost.h"

class TOptionPanel;

class TStripCommands {
  public:
    TStripCommands(TMainFormHost& host, TOptionPanel& options) : host_(host), options_(options) {}
    TStripCommands(const TStripCommands&) = delete;
    TStripCommands& operator=(const TStripCommands&) = delete;

    // The strip's window in the option panel; the form adopts it as its row. Throws when it
    // cannot be made.
    void CreateStrip();
    // Once the collection is read: the commands over it and the handlers of their controls.
    void ConnectHandlers(TRegistryStore& registry);
    TPalettePanel& Strip() { return *strip_; }
    void Place(const TFormLayout& layout);
    void ApplyTexts();
    // The active colour, its texts and the buttons that need one, from the strip's selection.
    void SelectionChanged();
    void AddColor();
    void EditColor();
    void DeleteColor();
    // The colour the from-image tool measured, added to the strip.
    void AddFromImage(const TSpaceColor& color);
    // An entry of the Collection submenu; false for a command that is none of them.
    bool CollectionCommand(UINT id);
    // An example's collection takes the strip, after the user's was kept in its file. `read` says
    // how far the snapshot could be read; the example's file is named when its collection is bad.
    void TakeExampleCollection(TPaletteList& collection, TSnapshotRead read, const std::string& exampleFile);
    // The question about a modified collection as the window closes.
    void SaveModifiedAtExit();

  private:
    void StripDblClick();
    void OpenCollectionClick();
    void CopyColorClick();
    void PasteColorClick();
    void CollectionFileClick(size_t index);
    void CollectionPopup();
    void EditPointsClick(bool white);
    void OrganizerClick(TRegistryStore& registry);
    // The question about a modified collection before another one is opened.
    // False when the user cancelled a save dialog: the collection would be lost, so the caller
    // does not go on.
    bool AskSaveModified();
    enum class TSaveOutcome { Saved, Declined, Cancelled };
    // Saves the strip's collection to the current file or through the save dialog; a file that
    // cannot be written is named and another name offered, until the collection is saved, the
    // user says No, or cancels the dialog.
    TSaveOutcome SaveCollectionKeepingWork(bool toCurrentFile);
    void ApplyCommand(const TCommandResult& r);
    std::string CollectionDialogFolder() const;
    HWND Handle() const { return host_.Form().Handle(); }

    TMainFormHost& host_;
    TOptionPanel& options_;
    std::unique_ptr<TPalettePanel> strip_;
    std::unique_ptr<TPaletteCommands> commands_;
    UINT clipboardFormat_ = 0;
    TMenuHandle collectionMenu_; // the Collection submenu while it is in the popup menu
    std::vector<std::filesystem::path> collectionFiles_; // its entries, as found
    std::filesystem::path collectionFolder_;             // the folder they were found in
};
