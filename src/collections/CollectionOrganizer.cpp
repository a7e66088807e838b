#include "collections/CollectionOrganizer.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <type_traits>

#include "collections/ColorClipboard.h"
#include "forms/AnsiText.h"
#include "platform/FilePath.h"

namespace {

using I = TCollectionOrganizerId;
using K = TComponentKind;

constexpr TComponentRow kRows[] = {
    FORM_ROW(I::CollectionToolBar, K::Panel).Tag(2000),
    FORM_ROW(I::OpenToolButton, K::ToolButton)
        .In(I::CollectionToolBar)
        .Caption("Open")
        .Hint("Open a collection...")
        .Tag(2001),
    FORM_ROW(I::OpenDropButton, K::ToolButton).In(I::CollectionToolBar),
    FORM_ROW(I::SaveToolButton, K::ToolButton)
        .In(I::CollectionToolBar)
        .Caption("Save")
        .Hint("Save the collection...")
        .Tag(2002),
    FORM_ROW(I::SaveDropButton, K::ToolButton).In(I::CollectionToolBar),
    // Add has no Tag of its own: its texts are messages of the language file.
    FORM_ROW(I::AddToolButton, K::ToolButton)
        .In(I::CollectionToolBar)
        .Caption("Add", 41)
        .Hint("Add color...", 99),
    FORM_ROW(I::ShowImagesToolButton, K::ToolButton)
        .In(I::CollectionToolBar)
        .Caption("Edit")
        .Hint("Edit the selected color...")
        .Tag(2003),
    FORM_ROW(I::CutToolButton, K::ToolButton)
        .In(I::CollectionToolBar)
        .Caption("Cut")
        .Hint("Cut the selected colors")
        .Tag(2004),
    FORM_ROW(I::CopyToolButton, K::ToolButton)
        .In(I::CollectionToolBar)
        .Caption("Copy")
        .Hint("Copy the selected colors")
        .Tag(2005),
    FORM_ROW(I::PasteToolButton, K::ToolButton)
        .In(I::CollectionToolBar)
        .Caption("Paste")
        .Hint("Paste colors")
        .Tag(2006),
    FORM_ROW(I::DeleteToolButton, K::ToolButton)
        .In(I::CollectionToolBar)
        .Caption("Delete")
        .Hint("Delete the selected colors")
        .Tag(2007),
    FORM_ROW(I::ColorListView, K::Pane),
    FORM_ROW(I::OpenPopupMenu, K::PopupMenu),
    // A submenu that the window builds from the folder each time the drop-down opens.
    FORM_ROW(I::CollectionsMenuItem, K::MenuItem)
        .In(I::OpenPopupMenu)
        .Caption("Collections")
        .Tag(2018)
        .Flags(kRowNotInMenu),
    FORM_ROW(I::PasteFromMenuItem, K::MenuItem).In(I::OpenPopupMenu).Caption("Paste From...").Tag(2019),
    FORM_ROW(I::SavePopupMenu, K::PopupMenu),
    FORM_ROW(I::SaveAsMenuItem, K::MenuItem).In(I::SavePopupMenu).Caption("Save As...").Tag(2020),
    FORM_ROW(I::CopyToMenuItem, K::MenuItem).In(I::SavePopupMenu).Caption("Copy To...").Tag(2021),
    FORM_ROW(I::ColorPopupMenu, K::PopupMenu),
    FORM_ROW(I::OpenAction, K::MenuItem).In(I::ColorPopupMenu).Caption("Open...").Tag(2008),
    FORM_ROW(I::SaveAction, K::MenuItem).In(I::ColorPopupMenu).Caption("Save").Tag(2009),
    FORM_ROW(I::SaveAsAction, K::MenuItem).In(I::ColorPopupMenu).Caption("Save As...").Tag(2010),
    FORM_ROW(I::CutAction, K::MenuItem)
        .In(I::ColorPopupMenu)
        .Caption("Cut")
        .Tag(2011)
        .Flags(kRowSeparatorBefore),
    FORM_ROW(I::CopyAction, K::MenuItem).In(I::ColorPopupMenu).Caption("Copy").Tag(2012),
    FORM_ROW(I::CopyToAction, K::MenuItem).In(I::ColorPopupMenu).Caption("Copy To...").Tag(2013),
    FORM_ROW(I::PasteAction, K::MenuItem).In(I::ColorPopupMenu).Caption("Paste").Tag(2014),
    FORM_ROW(I::PasteFromAction, K::MenuItem).In(I::ColorPopupMenu).Caption("Paste From...").Tag(2015),
    FORM_ROW(I::DeleteAction, K::MenuItem)
        .In(I::ColorPopupMenu)
        .Caption("Delete")
        .Tag(2016)
        .Flags(kRowSeparatorBefore),
    FORM_ROW(I::AddAction, K::MenuItem)
        .In(I::ColorPopupMenu)
        .Caption("Add color...", 99)
        .Flags(kRowSeparatorBefore),
    FORM_ROW(I::EditAction, K::MenuItem).In(I::ColorPopupMenu).Caption("Edit...").Tag(2017),
};
static_assert(std::size(kRows) == static_cast<size_t>(I::Count), "one row per id");
static_assert(RowsInIdOrder(kRows), "rows in the order of their ids");

constexpr TOrganizerText kTexts[] = {
    {kKeyCollections, I::CollectionsMenuItem, "Caption", ""},
    {16, I::SaveAsAction, "Caption", "..."},
    {16, I::SaveAsMenuItem, "Caption", "..."},
    {72, I::CopyToAction, "Caption", "..."},
    {72, I::CopyToMenuItem, "Caption", "..."},
    {71, I::PasteFromAction, "Caption", "..."},
    {71, I::PasteFromMenuItem, "Caption", "..."},
    {12, I::OpenToolButton, "Hint", "..."},
    {12, I::OpenAction, "Hint", "..."},
    {15, I::SaveToolButton, "Hint", "..."},
    {15, I::SaveAction, "Hint", "..."},
    {24, I::ShowImagesToolButton, "Hint", "..."},
    {24, I::EditAction, "Hint", "..."},
    {27, I::CutToolButton, "Hint", ""},
    {27, I::CutAction, "Hint", ""},
    {28, I::CopyToolButton, "Hint", ""},
    {28, I::CopyAction, "Hint", ""},
    {29, I::PasteToolButton, "Hint", ""},
    {29, I::PasteAction, "Hint", ""},
    {5, I::DeleteToolButton, "Hint", ""},
    {5, I::DeleteAction, "Hint", ""},
};

constexpr int32_t kToolBarHeight = 30;
constexpr int32_t kToolButtonWidth = 80;
constexpr int32_t kDropButtonWidth = 14;
constexpr int32_t kToolGap = 8;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // A folder written with either separator is the same folder.
        if (IsSeparator(a[i]) && IsSeparator(b[i])) continue;
        if (LowerAnsi(a[i]) != LowerAnsi(b[i])) return false;
    }
    return true;
}

size_t NameStart(const std::string& path) {
    for (size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1]) || path[i - 1] == ':') return i;
    return 0;
}

std::string WithoutExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    return dot == std::string::npos || dot < NameStart(path) ? path : path.substr(0, dot);
}

// The small letter for the menu's order: a byte as the single-byte pages have it; a UTF-16 unit
// of Latin or Cyrillic, as the names of the two language files' systems are written.
[[maybe_unused]] char LowerForOrder(char c) {
    return LowerAnsi(c);
}
[[maybe_unused]] wchar_t LowerForOrder(wchar_t c) {
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x410 && c <= 0x42F))
        return static_cast<wchar_t>(c + 0x20);
    if (c >= 0x400 && c <= 0x40F) return static_cast<wchar_t>(c + 0x50);
    return c;
}

// Indices in the order of the list, each once.
std::vector<int> ListOrder(std::span<const int> selected) {
    std::vector<int> order(selected.begin(), selected.end());
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    return order;
}

} // namespace

std::span<const TComponentRow> CollectionOrganizerRows() {
    return kRows;
}

TRect CollectionOrganizerClient() {
    return {0, 0, 700, 440};
}

TRect CollectionOrganizerMinimumClient() {
    // As wide as the tool bar's buttons, so that none of them lies beyond the window's edge.
    const TFormLayout l = LayoutCollectionOrganizer(0, 0);
    return {0, 0, l.Rect(I::DeleteToolButton).right + 2, 2 * kToolBarHeight + 40};
}

TFormLayout LayoutCollectionOrganizer(int32_t width, int32_t height) {
    TFormLayout l(std::size(kRows));
    width = std::max(width, 0);
    height = std::max(height, kToolBarHeight);
    l.Place(I::CollectionToolBar, At(0, 0, width, kToolBarHeight));
    int32_t x = 2;
    const auto button = [&](I id, int32_t w) {
        l.Place(id, At(x, 2, w, kToolBarHeight - 4));
        x += w;
    };
    button(I::OpenToolButton, kToolButtonWidth);
    button(I::OpenDropButton, kDropButtonWidth);
    x += 2;
    button(I::SaveToolButton, kToolButtonWidth);
    button(I::SaveDropButton, kDropButtonWidth);
    x += kToolGap;
    button(I::AddToolButton, kToolButtonWidth);
    button(I::ShowImagesToolButton, kToolButtonWidth);
    x += kToolGap;
    for (I id : {I::CutToolButton, I::CopyToolButton, I::PasteToolButton, I::DeleteToolButton})
        button(id, kToolButtonWidth);
    l.Place(I::ColorListView, At(0, kToolBarHeight, width, height - kToolBarHeight));
    return l;
}

std::span<const TOrganizerText> OrganizerTexts() {
    return kTexts;
}

const char* OrganizerDefaultText(uint32_t key) {
    switch (key) {
    case kKeyCaption:
        return kCollectionOrganizerCaption;
    case kKeyCollections:
        return "Collections";
    case kKeyModified:
        return "Collection Was Modified";
    case kKeyNotPalette:
        return "FileIsNotPalette";
    case kKeyBadVersion:
        return "Not Supported Collection Version";
    case kKeyReadError:
        return "Collection File Read Error";
    case kKeyWriteError:
        return "CollectionFileWriteError";
    case kKeyPasteRefused:
        return "The colors on the clipboard cannot be pasted: the data is damaged or too large.";
    default:
        return "";
    }
}

uint32_t StatusMessageKey(uint8_t status) {
    switch (status) {
    case kPaletteOk:
        return 0;
    case kPaletteNotCollection:
        return kKeyNotPalette;
    case kPaletteBadVersion:
        return kKeyBadVersion;
    case kPaletteWriteError:
        return kKeyWriteError;
    default:
        return kKeyReadError;
    }
}

std::string CollectionDisplayName(const std::string& path, const std::string& collectionsFolder) {
    const size_t start = NameStart(path);
    const bool inFolder = !collectionsFolder.empty() && SameText(path.substr(0, start), collectionsFolder);
    return WithoutExtension(inFolder ? path.substr(start) : path);
}

std::filesystem::path CollectionDisplayPath(const std::filesystem::path& path,
                                            const std::filesystem::path& collectionsFolder) {
    // Whether the name stands alone is decided as for the caption; the name keeps every character.
    const std::string narrow = SystemFromPath(path);
    const std::string folder = SystemFromPath(collectionsFolder);
    const bool inFolder = !folder.empty() && SameText(narrow.substr(0, NameStart(narrow)), folder);
    const std::filesystem::path::string_type shown = (inFolder ? PathFileName(path) : path).native();
    const std::filesystem::path::string_type name = PathFileName(path).native();
    const size_t dot = name.rfind('.');
    if (dot == std::filesystem::path::string_type::npos) return std::filesystem::path(shown);
    return std::filesystem::path(shown.substr(0, shown.size() - (name.size() - dot)));
}

std::string OrganizerCaption(const std::string& displayName, const std::string& baseCaption) {
    if (displayName.empty() || SameText(displayName, "Default")) return baseCaption;
    return displayName + " - " + baseCaption;
}

std::vector<TCollectionMenuEntry> CollectionMenuEntries(const std::filesystem::path& collectionsFolder,
                                                        const std::vector<std::filesystem::path>& fileNames) {
    using TNative = std::filesystem::path::string_type;
    using TUnit = TNative::value_type;
    using TUnsigned = std::make_unsigned_t<TUnit>;
    std::vector<TCollectionMenuEntry> entries;
    for (const std::filesystem::path& file : fileNames) {
        const TNative& name = file.native();
        const size_t dot = name.rfind(TUnit('.'));
        entries.push_back({std::filesystem::path(dot == TNative::npos ? name : name.substr(0, dot)),
                           std::filesystem::path(collectionsFolder.native() + name)});
    }
    // Many collections are easier to find in alphabetical order than in the order of the disk.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const TNative& x = a.caption.native();
        const TNative& y = b.caption.native();
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](TUnit l, TUnit r) {
            return static_cast<TUnsigned>(LowerForOrder(l)) < static_cast<TUnsigned>(LowerForOrder(r));
        });
    });
    return entries;
}

TIconPlan PlanIcon(const TPaletteColor& entry, bool drawPictures, int32_t iconWidth, int32_t iconHeight) {
    TIconPlan plan;
    plan.color = entry.Color & 0x00FFFFFF;
    if (!drawPictures || entry.DIB.empty()) return plan;
    const std::optional<TDibInfo> dib = ReadPackedDib(entry.DIB);
    if (!dib) return plan; // a picture that cannot be drawn shows the colour instead
    plan.picture = true;
    plan.color = 0x00FFFFFF;
    plan.dib = *dib;
    plan.srcWidth = dib->Width;
    plan.srcHeight = dib->Height;
    // At its own size, centred; what lies beyond the icon is cut off.
    const int32_t x = (iconWidth - dib->Width) / 2;
    const int32_t y = (iconHeight - dib->Height) / 2;
    plan.dst = At(x, y, dib->Width, dib->Height);
    return plan;
}

int ReselectIndex(int remembered, int count) {
    if (count <= 0 || remembered < 0) return -1;
    return std::min(remembered, count - 1);
}

std::vector<TStateOf<TCollectionOrganizerId>> OrganizerEnabledStates(const TOrganizerState& s) {
    const bool selected = s.attached && s.selectedCount > 0;
    return {
        {I::OpenToolButton, true},
        {I::OpenDropButton, true},
        {I::OpenAction, true},
        {I::AddToolButton, s.attached},
        {I::AddAction, s.attached},
        {I::PasteFromMenuItem, s.attached},
        {I::PasteFromAction, s.attached},
        {I::SaveToolButton, s.attached},
        {I::SaveDropButton, s.attached},
        {I::SaveAction, s.attached},
        {I::SaveAsAction, s.attached},
        {I::SaveAsMenuItem, s.attached},
        {I::ShowImagesToolButton, selected},
        {I::EditAction, selected},
        {I::CopyToMenuItem, selected},
        {I::CopyToAction, selected},
        {I::CutToolButton, selected},
        {I::CutAction, selected},
        {I::CopyToolButton, selected},
        {I::CopyAction, selected},
        {I::DeleteToolButton, selected},
        {I::DeleteAction, selected},
        {I::PasteToolButton, s.attached && s.clipboardHasColors},
        {I::PasteAction, s.attached && s.clipboardHasColors},
    };
}

// --- The model ------------------------------------------------------------------------------

TCollectionOrganizer::TCollectionOrganizer(TFileExists fileExists) : fileExists_(std::move(fileExists)) {}

void TCollectionOrganizer::Attach(TPalettePanelModel& strip, const std::string& baseCaption) {
    strip_ = &strip;
    edited_ = &strip.List();
    SetBaseCaption(baseCaption);
}

void TCollectionOrganizer::SetBaseCaption(const std::string& caption) {
    baseCaption_ = caption;
    caption_ = OrganizerCaption(CollectionDisplayName(SystemFromPath(currentFile_), SystemFromPath(folder_)),
                                baseCaption_);
}

void TCollectionOrganizer::SetCollectionsFolder(const std::filesystem::path& folder) {
#ifdef _WIN32
    constexpr wchar_t kSeparator = L'\\';
#else
    constexpr char kSeparator = '/';
#endif
    std::filesystem::path::string_type s = folder.native();
    if (!s.empty() && s.back() != '\\' && s.back() != '/') s += kSeparator;
    folder_ = std::filesystem::path(std::move(s));
    caption_ = OrganizerCaption(CollectionDisplayName(SystemFromPath(currentFile_), SystemFromPath(folder_)),
                                baseCaption_);
}

void TCollectionOrganizer::SetCurrentFile(const std::filesystem::path& path) {
    currentFile_ = path;
    caption_ = OrganizerCaption(CollectionDisplayName(SystemFromPath(currentFile_), SystemFromPath(folder_)),
                                baseCaption_);
}

TCollectionOrganizer::TFileResult TCollectionOrganizer::OpenFile(const std::filesystem::path& path) {
    TFileResult r;
    if (!edited_) return r;
    std::filesystem::path found = path;
    if (!fileExists_(found)) {
        found = std::filesystem::path(folder_.native() + path.native());
        if (path.empty() || !fileExists_(found)) {
            r.ignored = true;
            return r;
        }
    }
    TPaletteList loaded;
    bool ok = false;
    try {
        TFileStream in(found.native(), TFileStream::Mode::Read);
        ok = loaded.LoadFromStream(in);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) {
        r.message =
            StatusMessageKey(loaded.Status == kPaletteOk ? uint8_t{kPaletteReadError} : loaded.Status);
        // The collection stays as it was, but no longer stands for a file: Save asks for a name.
        if (EditingStrip()) SetCurrentFile({});
        return r;
    }
    edited_->Swap(loaded);
    r.done = true;
    if (EditingStrip()) {
        strip_->Modified = false;
        r.refill = true;
        r.strip = strip_->Reset();
        SetCurrentFile(found);
    }
    return r;
}

TCollectionOrganizer::TFileResult TCollectionOrganizer::SaveFile(const std::filesystem::path& path) {
    TFileResult r;
    if (!edited_) return r;
    std::string reason;
    const bool ok =
        !path.empty() && SaveFileSafely(
                             path.native(), [this](TStream& s) { return edited_->SaveToStream(s); }, reason);
    if (!ok) {
        edited_->Status = kPaletteWriteError;
        r.message = kKeyWriteError;
        return r;
    }
    r.done = true;
    if (EditingStrip()) {
        strip_->Modified = false;
        SetCurrentFile(path);
    }
    return r;
}

void TCollectionOrganizer::BeginCopyTo(std::span<const int> selected) {
    if (!strip_) return;
    temporary_.Clear();
    for (int i : ListOrder(selected))
        if (const TPaletteColor* entry = strip_->List()[i])
            temporary_.Add(std::make_unique<TPaletteColor>(*entry));
    edited_ = &temporary_;
    pasteFrom_ = false;
}

void TCollectionOrganizer::BeginPasteFrom() {
    if (!strip_) return;
    temporary_.Clear();
    edited_ = &temporary_;
    pasteFrom_ = true;
}

TCollectionOrganizer::TFileResult TCollectionOrganizer::EndTemporary() {
    TFileResult r;
    if (!strip_) return r;
    if (pasteFrom_ && temporary_.Count() > 0) {
        while (temporary_.Count() > 0)
            strip_->List().Add(temporary_.Extract(0));
        strip_->Modified = true;
        // A strip that was empty gets its first colour selected.
        r.strip = strip_->SetPressedButton(strip_->PressedButton() < 0 ? 0 : strip_->PressedButton());
        r.strip |= strip_->SetPosition(strip_->Position());
        r.done = true;
    }
    r.refill = pasteFrom_;
    temporary_.Clear();
    pasteFrom_ = false;
    edited_ = &strip_->List();
    return r;
}

std::vector<uint8_t> TCollectionOrganizer::Copy(std::span<const int> selected) const {
    std::vector<const TPaletteColor*> entries;
    if (strip_)
        for (int i : ListOrder(selected))
            if (const TPaletteColor* entry = strip_->List()[i]) entries.push_back(entry);
    return EncodeChromiraColors(entries);
}

bool TCollectionOrganizer::Paste(std::span<const uint8_t> payload, TPaletteActions& actions) {
    if (!strip_) return false;
    TPaletteEntries entries;
    try {
        if (!DecodeChromiraColors(payload, entries)) return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (const auto& entry : entries)
        actions |= strip_->AddColor(*entry);
    return true;
}

bool TCollectionOrganizer::Delete(std::span<const int> selected, TPaletteActions& actions) {
    if (!strip_) return false;
    const std::vector<int> order = ListOrder(selected);
    bool removed = false;
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (strip_->List()[*it]) {
            strip_->List().Delete(*it);
            removed = true;
        }
    if (!removed) return false;
    strip_->Modified = true;
    actions |= strip_->SetPressedButton(strip_->PressedButton());
    actions |= strip_->SetPosition(strip_->Position());
    return true;
}

TSpaceColor TCollectionOrganizer::AddStart(std::span<const int> selected) const {
    const std::vector<int> order = ListOrder(selected);
    if (strip_ && !order.empty())
        if (const TPaletteColor* entry = strip_->List()[order.front()])
            return PaletteColorToSpaceColor(*entry);
    return TSpaceColor{kModeRGB, {255, 255, 255, 0}};
}

void TCollectionOrganizer::AddFromDialog(const TSpaceColor& color, const std::string& comment,
                                         TPaletteActions& actions) {
    if (strip_) actions |= strip_->AddColor(MakePaletteColor(color, comment));
}

std::optional<std::pair<std::string, TSpaceColor>> TCollectionOrganizer::EditStart(int index) const {
    const TPaletteColor* entry = strip_ ? strip_->List()[index] : nullptr;
    if (!entry) return std::nullopt;
    return std::make_pair(entry->Comment, PaletteColorToSpaceColor(*entry));
}

bool TCollectionOrganizer::EditFromDialog(int index, const TSpaceColor& color, const std::string& comment,
                                          TPaletteActions& actions) {
    TPaletteColor* entry = strip_ ? strip_->List()[index] : nullptr;
    if (!entry) return false;
    const TPaletteEntryColor packed = SpaceColorToEntry(color);
    entry->Type = packed.Type;
    entry->Color = packed.Color;
    entry->RealColor = packed.RealColor;
    entry->Comment = comment;
    strip_->Modified = true;
    // The strip's labels show the edited colour when it is the selected one.
    actions |= strip_->SetPressedButton(strip_->PressedButton());
    return true;
}
