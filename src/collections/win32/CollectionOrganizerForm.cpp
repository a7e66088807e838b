#include "collections/win32/CollectionOrganizerForm.h"

#include <algorithm>
#include <cstring>

#include "collections/ColorClipboard.h"
#include "collections/ProgramFiles.h"
#include "collections/win32/Clipboard.h"
#include "collections/win32/ColorForm.h"
#include "forms/win32/Text.h"
#include "localization/LanguageChoice.h"
#include "platform/FilePath.h"

namespace {

using I = TCollectionOrganizerId;

// The unit registers its format when the program starts, as the strip does with its own.
const UINT kChromiraFormat = RegisterClipboardFormatA(kChromiraClipboardFormat);

// Entries of the Collections submenu.
constexpr UINT kFirstCollectionCommand = 0xD000;
constexpr UINT kLastCollectionCommand = 0xDFFF;
constexpr UINT kListViewId = 90;

// A memory DC over a bitmap, restored and freed on every path.
class TMemoryDC {
  public:
    TMemoryDC(HDC like, HBITMAP bitmap) : dc_(CreateCompatibleDC(like)) {
        if (dc_) old_ = SelectObject(dc_, bitmap);
    }
    ~TMemoryDC() {
        if (!dc_) return;
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    TMemoryDC(const TMemoryDC&) = delete;
    TMemoryDC& operator=(const TMemoryDC&) = delete;
    HDC Get() const { return dc_; }

  private:
    HDC dc_;
    HGDIOBJ old_ = nullptr;
};

// The icon's caption: one line.
std::string ItemText(const std::string& comment) {
    std::string s = comment;
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

// Runs at the end of a scope.
template <class F> struct TFinally {
    F f;
    ~TFinally() { f(); }
};
template <class F> TFinally(F) -> TFinally<F>;

} // namespace

UINT ChromiraClipboardFormat() {
    return kChromiraFormat;
}

TCollectionOrganizerForm::TCollectionOrganizerForm(HWND owner, TGXLocalizer* localizer)
    : TFormOf<I>(CollectionOrganizerRows(), {}), TGXForm(localizer), model_(FileExistsAt),
      font_(MakeMessageFont()), boldFont_(MakeMessageFont(true)) {
    ShowMessage = [this](const std::string& text, const char* caption, UINT style) {
        return MessageBoxOwned(text, caption, style);
    };
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    model_.SetBaseCaption(kCollectionOrganizerCaption);

    // A sizeable tool window, centred on the main window.
    const TDialogFrame f = CenteredDialogFrame(owner, CollectionOrganizerClient(),
                                               kDialogStyle | WS_THICKFRAME | WS_CLIPCHILDREN,
                                               WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT);
    CreateFormWindow({"TCollectionOrganizerForm", kCollectionOrganizerName, kCollectionOrganizerCaption,
                      f.style, f.exStyle, f.x, f.y, f.width, f.height, nullptr, owner});
    CreateComponents(font_.Get(), boldFont_.Get());

    list_ = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_ICON | LVS_AUTOARRANGE |
                                LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | LVS_OWNERDATA,
                            0, 0, 0, 0, Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListViewId)),
                            GetModuleHandleA(nullptr), nullptr);
    if (!list_) throw std::runtime_error("cannot create the colour list");
    SetComponentName(list_, CollectionOrganizerRows()[RowIndex(I::ColorListView)].name);
    SendMessageA(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
    AdoptWindow(RowIndex(I::ColorListView), list_);
    images_ = ImageList_Create(kIconSize, kIconSize, ILC_COLOR24 | ILC_MASK, 16, 16);
    if (!images_) throw std::runtime_error("cannot create the colour icons");
    ListView_SetImageList(list_, images_, LVSIL_NORMAL);
    Layout();

    OnClick(I::OpenToolButton, [this] { OpenActionExecute(); });
    OnClick(I::OpenAction, [this] { OpenActionExecute(); });
    OnClick(I::OpenDropButton, [this] { DropDown(I::OpenToolButton, I::OpenPopupMenu); });
    OnClick(I::PasteFromMenuItem, [this] { PasteFromActionExecute(); });
    OnClick(I::PasteFromAction, [this] { PasteFromActionExecute(); });
    OnClick(I::SaveToolButton, [this] { SaveActionExecute(); });
    OnClick(I::SaveAction, [this] { SaveActionExecute(); });
    OnClick(I::SaveDropButton, [this] { DropDown(I::SaveToolButton, I::SavePopupMenu); });
    OnClick(I::SaveAsMenuItem, [this] { SaveAsActionExecute(); });
    OnClick(I::SaveAsAction, [this] { SaveAsActionExecute(); });
    OnClick(I::CopyToMenuItem, [this] { CopyToActionExecute(); });
    OnClick(I::CopyToAction, [this] { CopyToActionExecute(); });
    OnClick(I::AddToolButton, [this] { AddActionExecute(); });
    OnClick(I::AddAction, [this] { AddActionExecute(); });
    OnClick(I::ShowImagesToolButton, [this] { EditActionExecute(); });
    OnClick(I::EditAction, [this] { EditActionExecute(); });
    OnClick(I::CutToolButton, [this] { CutActionExecute(); });
    OnClick(I::CutAction, [this] { CutActionExecute(); });
    OnClick(I::CopyToolButton, [this] { CopyActionExecute(); });
    OnClick(I::CopyAction, [this] { CopyActionExecute(); });
    OnClick(I::PasteToolButton, [this] { PasteActionExecute(); });
    OnClick(I::PasteAction, [this] { PasteActionExecute(); });
    OnClick(I::DeleteToolButton, [this] { DeleteActionExecute(); });
    OnClick(I::DeleteAction, [this] { DeleteActionExecute(); });

    listening_ = AddClipboardFormatListener(Handle()) != FALSE;
    UpdateActions();
    // The texts that are messages (Add); the form localizer's keys follow at registration.
    ApplyRowTexts(Language(), Rows(), {}, [this](uint16_t index) { return &ComponentAt(index); });
    FormCreated();
}

TCollectionOrganizerForm::~TCollectionOrganizerForm() {
    if (listening_ && Handle()) RemoveClipboardFormatListener(Handle());
    // The submenu belongs to this object, not to the drop-down it stands in.
    if (collectionsMenu_) {
        HMENU popup = Menu(I::OpenPopupMenu);
        for (int i = GetMenuItemCount(popup) - 1; i >= 0; --i)
            if (GetSubMenu(popup, i) == collectionsMenu_.Get())
                RemoveMenu(popup, static_cast<UINT>(i), MF_BYPOSITION);
    }
    ReleaseComponentName(list_);
    if (list_) DestroyWindow(list_);
    if (images_) ImageList_Destroy(images_);
}

void TCollectionOrganizerForm::AttachStrip(TPalettePanel& strip) {
    strip_ = &strip;
    model_.Attach(strip.Model(), model_.BaseCaption());
    ShowCaption();
    FillIcons();
    UpdateActions();
}

void TCollectionOrganizerForm::SetCurrentFile(const std::filesystem::path& path) {
    model_.SetCurrentFile(path);
    ShowCaption();
}

std::string TCollectionOrganizerForm::Text(uint32_t key) const {
    const TGXLocalizedStrings* t = localizer_ ? localizer_->FindStrings("Common") : nullptr;
    return t ? t->GetText(key, OrganizerDefaultText(key)) : OrganizerDefaultText(key);
}

void TCollectionOrganizerForm::Localize() {
    model_.SetBaseCaption(Text(kKeyCaption));
    ShowCaption();
    const TGXLocalizedStrings* t = localizer_ ? localizer_->FindStrings("Common") : nullptr;
    if (!t) return;
    // As SetProp and SetPropSuffix do (windows.h claims the name SetProp for itself).
    for (const TOrganizerText& x : OrganizerTexts()) {
        std::string value;
        if (t->Find(x.key, value)) Component(x.id).SetTextProperty(x.property, value + x.suffix);
    }
}

void TCollectionOrganizerForm::LanguageChanged(const std::string& programFolder) {
    Localize();
    TForm::LanguageChanged(programFolder);
}

void TCollectionOrganizerForm::ShowCaption() {
    // The form's own caption has no component of its own.
    if (!Handle()) return;
    // The file's name whole, the rest the language file's text.
    const std::string& caption = model_.Caption();
    const std::string& base = model_.BaseCaption();
    const bool named = caption != base && caption.size() >= base.size() &&
                       caption.compare(caption.size() - base.size(), base.size(), base) == 0;
    const std::wstring shown =
        named ? model_.DisplayPath().native() + L" - " + LanguageText(base) : LanguageText(caption);
    if (WideWindowText(Handle()) != shown) SetWindowTextW(Handle(), shown.c_str());
}

void TCollectionOrganizerForm::ShowError(uint32_t key) {
    ShowMessage(Text(key), kErrorCaption, MB_OK | MB_ICONERROR);
}

void TCollectionOrganizerForm::Layout() {
    RECT r;
    GetClientRect(Handle(), &r);
    PlaceComponents(LayoutCollectionOrganizer(r.right, r.bottom), nullptr);
    const TRect& v = LayoutCollectionOrganizer(r.right, r.bottom).Rect(I::ColorListView);
    MoveWindow(list_, v.left, v.top, v.right - v.left, v.bottom - v.top, TRUE);
}

// --- The icons ------------------------------------------------------------------------------

int TCollectionOrganizerForm::AddIcon(const TPaletteColor& entry) {
    const TIconPlan plan = PlanIcon(entry, strip_->Model().DrawPictures(), kIconSize, kIconSize);
    TWindowDC screen(nullptr);
    TBitmapHandle bitmap(CreateCompatibleBitmap(screen.Get(), kIconSize, kIconSize));
    {
        TMemoryDC dc(screen.Get(), bitmap.Get());
        RECT all{0, 0, kIconSize, kIconSize};
        FillRect(dc.Get(), &all, MakeBrush(static_cast<COLORREF>(plan.color)).Get());
        if (plan.picture) {
            SetStretchBltMode(dc.Get(), HALFTONE);
            SetBrushOrgEx(dc.Get(), 0, 0, nullptr);
            StretchDIBits(dc.Get(), plan.dst.left, plan.dst.top, plan.dst.right - plan.dst.left,
                          plan.dst.bottom - plan.dst.top, plan.srcX, plan.srcY, plan.srcWidth, plan.srcHeight,
                          entry.DIB.data() + plan.dib.BitsOffset,
                          reinterpret_cast<const BITMAPINFO*>(entry.DIB.data()), DIB_RGB_COLORS, SRCCOPY);
        }
    }
    // Every pixel of the icon is shown: the mask is all zero.
    std::vector<uint8_t> zeros(static_cast<size_t>((kIconSize + 15) / 16 * 2 * kIconSize), 0);
    TBitmapHandle mask(CreateBitmap(kIconSize, kIconSize, 1, 1, zeros.data()));
    return ImageList_Add(images_, bitmap.Get(), mask.Get());
}

int TCollectionOrganizerForm::IconOf(int entry) {
    if (!strip_ || entry < 0 || entry >= strip_->Model().List().Count()) return -1;
    if (iconOf_.size() != static_cast<size_t>(strip_->Model().List().Count()))
        iconOf_.assign(static_cast<size_t>(strip_->Model().List().Count()), -1);
    int& image = iconOf_[static_cast<size_t>(entry)];
    if (image < 0) image = AddIcon(*strip_->Model().List()[entry]);
    return image;
}

void TCollectionOrganizerForm::ItemInfo(LVITEMA& item, bool wide) {
    if (!strip_ || item.iItem < 0 || item.iItem >= strip_->Model().List().Count()) return;
    if (item.mask & LVIF_IMAGE) item.iImage = IconOf(item.iItem);
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
        const std::string text = ItemText(strip_->Model().List()[item.iItem]->Comment);
        if (wide) {
            const std::wstring w = StoredText(text);
            auto* out = reinterpret_cast<wchar_t*>(item.pszText);
            const size_t n = std::min(w.size(), static_cast<size_t>(item.cchTextMax - 1));
            std::copy_n(w.data(), n, out);
            out[n] = L'\0';
        } else {
            const size_t n = std::min(text.size(), static_cast<size_t>(item.cchTextMax - 1));
            std::copy_n(text.data(), n, item.pszText);
            item.pszText[n] = '\0';
        }
    }
}

void TCollectionOrganizerForm::FillIcons() {
    if (!strip_) return;
    const std::vector<int> selected = SelectedIndices();
    const int remembered = selected.empty() ? -1 : selected.front();
    SendMessageA(list_, WM_SETREDRAW, FALSE, 0);
    // The list asks for what it shows (LVS_OWNERDATA): only the count changes here, and the
    // icons are made again as they come into view.
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ImageList_RemoveAll(images_);
    const TPaletteList& entries = strip_->Model().List();
    iconOf_.assign(static_cast<size_t>(entries.Count()), -1);
    ListView_SetItemCountEx(list_, entries.Count(), LVSICF_NOSCROLL);
    const int again = ReselectIndex(remembered, entries.Count());
    if (again >= 0) {
        ListView_SetItemState(list_, again, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(list_, again, FALSE);
    }
    // Placed while the list does not draw: turning drawing back on arranges the icons too, but
    // with drawing on, Wine invalidates each icon it moves on its own, a third of a second at
    // 10,000 colours; arranged here, nothing moves then.
    ListView_Arrange(list_, LVA_DEFAULT);
    SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list_, nullptr, TRUE);
    strip_->Refresh();
}

std::vector<int> TCollectionOrganizerForm::SelectedIndices() const {
    std::vector<int> out;
    for (int i = ListView_GetNextItem(list_, -1, LVNI_SELECTED); i >= 0;
         i = ListView_GetNextItem(list_, i, LVNI_SELECTED))
        out.push_back(i);
    return out;
}

void TCollectionOrganizerForm::Select(const std::vector<int>& indices) {
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (int i : indices)
        ListView_SetItemState(list_, i, LVIS_SELECTED, LVIS_SELECTED);
    if (!indices.empty()) ListView_SetItemState(list_, indices.front(), LVIS_FOCUSED, LVIS_FOCUSED);
    UpdateActions();
}

int TCollectionOrganizerForm::ItemCount() const {
    return ListView_GetItemCount(list_);
}

std::string TCollectionOrganizerForm::ItemCaption(int index) const {
    char text[1024] = {};
    LVITEMA item{};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list_, LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return text;
}

void TCollectionOrganizerForm::UpdateActions() {
    const TOrganizerState s{model_.Attached(), static_cast<int>(ListView_GetSelectedCount(list_)),
                            IsClipboardFormatAvailable(kChromiraFormat) != FALSE};
    ApplyEnabled(OrganizerEnabledStates(s));
}

// --- Commands -------------------------------------------------------------------------------

bool TCollectionOrganizerForm::ConfirmModified() {
    if (!model_.AskBeforeOpen()) return true;
    if (ShowMessage(Text(kKeyModified), kQuestionCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return true;
    // Yes and then no save (a cancelled name, a failed write): the changes are not given up.
    return Save();
}

void TCollectionOrganizerForm::ShowResult(const TCollectionOrganizer::TFileResult& r) {
    if (r.message) ShowError(r.message);
    if (strip_) strip_->Apply(r.strip);
    if (r.refill) FillIcons();
    ShowCaption();
    UpdateActions();
}

void TCollectionOrganizerForm::OpenWithDialog() {
    if (!dialogs_.open) return;
    const std::optional<std::filesystem::path> path = dialogs_.open(Handle(), model_.CollectionsFolder());
    if (path) ShowResult(model_.OpenFile(*path));
}

bool TCollectionOrganizerForm::SaveAsWithDialog() {
    if (!model_.Attached() || !dialogs_.save) return false;
    const std::optional<std::filesystem::path> path = dialogs_.save(Handle(), model_.CollectionsFolder());
    if (!path) return false;
    const TCollectionOrganizer::TFileResult r = model_.SaveFile(*path);
    ShowResult(r);
    return r.done;
}

bool TCollectionOrganizerForm::Save() {
    if (!model_.Attached()) return false;
    if (model_.SaveNeedsName()) return SaveAsWithDialog();
    const TCollectionOrganizer::TFileResult r = model_.SaveFile(model_.CurrentFile());
    ShowResult(r);
    return r.done;
}

void TCollectionOrganizerForm::OpenActionExecute() {
    if (!model_.Attached() || !ConfirmModified()) return;
    OpenWithDialog();
}

void TCollectionOrganizerForm::SaveActionExecute() {
    Save();
}

void TCollectionOrganizerForm::SaveAsActionExecute() {
    SaveAsWithDialog();
}

void TCollectionOrganizerForm::CopyToActionExecute() {
    const std::vector<int> selected = SelectedIndices();
    if (!model_.Attached() || selected.empty()) return;
    model_.BeginCopyTo(selected);
    TFinally back{[this] { model_.EndTemporary(); }};
    SaveAsWithDialog();
}

void TCollectionOrganizerForm::PasteFromActionExecute() {
    if (!model_.Attached()) return;
    model_.BeginPasteFrom();
    bool ended = false;
    TFinally back{[this, &ended] {
        if (!ended) model_.EndTemporary();
    }};
    OpenWithDialog();
    ended = true;
    ShowResult(model_.EndTemporary());
}

void TCollectionOrganizerForm::CopyActionExecute() {
    const std::vector<int> selected = SelectedIndices();
    if (!model_.Attached() || selected.empty()) return;
    PutOnClipboard(Handle(), kChromiraFormat, model_.Copy(selected));
    UpdateActions();
}

void TCollectionOrganizerForm::PasteActionExecute() {
    if (!model_.Attached()) return;
    const std::optional<std::vector<uint8_t>> bytes = ClipboardBytes(Handle(), kChromiraFormat);
    if (!bytes) return;
    TPaletteActions a;
    if (!model_.Paste(*bytes, a)) { // nothing added
        ShowError(kKeyPasteRefused);
        return;
    }
    strip_->Apply(a);
    FillIcons();
    UpdateActions();
}

void TCollectionOrganizerForm::DeleteActionExecute() {
    const std::vector<int> selected = SelectedIndices();
    TPaletteActions a;
    if (!model_.Attached() || !model_.Delete(selected, a)) return;
    strip_->Apply(a);
    FillIcons();
    UpdateActions();
}

void TCollectionOrganizerForm::CutActionExecute() {
    if (SelectedIndices().empty()) return;
    CopyActionExecute();
    DeleteActionExecute();
}

void TCollectionOrganizerForm::EditActionExecute() {
    const std::vector<int> selected = SelectedIndices();
    if (!model_.Attached() || selected.empty()) return;
    const int index = selected.front();
    const auto start = model_.EditStart(index);
    if (!start) return;
    TfrmColor dialog(Handle(), TColorFormModel::TMode::Edit, start->first, start->second);
    if (dialog.ShowModal() != TModalResult::Ok) return;
    TPaletteActions a;
    if (!model_.EditFromDialog(index, dialog.Result().color, dialog.Result().comment, a)) return;
    strip_->Apply(a);
    FillIcons();
    UpdateActions();
}

void TCollectionOrganizerForm::AddActionExecute() {
    if (!model_.Attached()) return;
    TfrmColor dialog(Handle(), TColorFormModel::TMode::Add, std::string(),
                     model_.AddStart(SelectedIndices()));
    if (dialog.ShowModal() != TModalResult::Ok) return;
    TPaletteActions a;
    model_.AddFromDialog(dialog.Result().color, dialog.Result().comment, a);
    strip_->Apply(a);
    FillIcons();
    Select({ItemCount() - 1}); // the new colour, as the strip selects it
    ListView_EnsureVisible(list_, ItemCount() - 1, FALSE);
}

void TCollectionOrganizerForm::RebuildCollectionsMenu() {
    HMENU popup = Menu(I::OpenPopupMenu);
    if (collectionsMenu_) {
        for (int i = GetMenuItemCount(popup) - 1; i >= 0; --i)
            if (GetSubMenu(popup, i) == collectionsMenu_.Get())
                RemoveMenu(popup, static_cast<UINT>(i), MF_BYPOSITION);
        collectionsMenu_.Reset();
    }
    // Through the wide calls: a name outside the system's code page is listed and opened whole.
    const std::filesystem::path& folder = model_.CollectionsFolder();
    collectionFiles_ = CollectionMenuEntries(folder, FindFileNames(folder, L"*.col"));
    // Shown only when there is something to choose.
    if (collectionFiles_.empty()) return;
    collectionsMenu_.Reset(CreatePopupMenu());
    for (size_t i = 0; i < collectionFiles_.size() && kFirstCollectionCommand + i <= kLastCollectionCommand;
         ++i)
        AppendMenuW(collectionsMenu_.Get(), MF_STRING, kFirstCollectionCommand + i,
                    collectionFiles_[i].caption.native().c_str());
    InsertMenuW(popup, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(collectionsMenu_.Get()),
                LanguageText(Component(I::CollectionsMenuItem).Caption()).c_str());
}

void TCollectionOrganizerForm::CollectionFileClick(size_t index) {
    if (!model_.Attached() || index >= collectionFiles_.size()) return;
    const std::filesystem::path path = collectionFiles_[index].hint;
    if (!ConfirmModified()) return;
    ShowResult(model_.OpenFile(path));
}

void TCollectionOrganizerForm::DropDown(I button, I menu) {
    UpdateActions();
    if (menu == I::OpenPopupMenu) RebuildCollectionsMenu();
    PopupBelow(menu, Control(button));
}

bool TCollectionOrganizerForm::RunIfEnabled(I action, void (TCollectionOrganizerForm::*command)()) {
    UpdateActions();
    if (!EnabledAt(RowIndex(action))) return false;
    (this->*command)();
    return true;
}

// --- Messages -------------------------------------------------------------------------------

void TCollectionOrganizerForm::DrawDropButton(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &r, (item.itemState & ODS_SELECTED) ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    const bool enabled = !(item.itemState & ODS_DISABLED);
    const int cx = (r.left + r.right) / 2 + ((item.itemState & ODS_SELECTED) ? 1 : 0);
    const int cy = (r.top + r.bottom) / 2 + ((item.itemState & ODS_SELECTED) ? 1 : 0);
    const POINT arrow[3] = {{cx - 3, cy - 1}, {cx + 4, cy - 1}, {cx, cy + 3}};
    const COLORREF color = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    TBrush brush = MakeBrush(color);
    TPen pen = MakePen(PS_SOLID, 1, color);
    TSelection b(dc, brush.Get());
    TSelection p(dc, pen.Get());
    Polygon(dc, arrow, 3);
}

bool TCollectionOrganizerForm::PreTranslate(MSG& msg) {
    // The actions follow the selection, the strip and the clipboard whenever messages pass.
    UpdateActions();
    if (msg.message != WM_KEYDOWN || msg.hwnd != list_) return false;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    using C = TCollectionOrganizerForm;
    switch (msg.wParam) {
    case 'C':
        return ctrl && (RunIfEnabled(I::CopyAction, &C::CopyActionExecute), true);
    case 'V':
        return ctrl && (RunIfEnabled(I::PasteAction, &C::PasteActionExecute), true);
    case 'X':
        return ctrl && (RunIfEnabled(I::CutAction, &C::CutActionExecute), true);
    case 'A':
        if (!ctrl) return false;
        ListView_SetItemState(list_, -1, LVIS_SELECTED, LVIS_SELECTED);
        UpdateActions();
        return true;
    case VK_RETURN:
        RunIfEnabled(I::EditAction, &C::EditActionExecute);
        return true;
    case VK_DELETE:
        RunIfEnabled(I::DeleteAction, &C::DeleteActionExecute);
        return true;
    case VK_INSERT:
        RunIfEnabled(I::AddAction, &C::AddActionExecute);
        return true;
    default:
        return false;
    }
}

LRESULT TCollectionOrganizerForm::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        if (lp == 0 && HIWORD(wp) == 0 && LOWORD(wp) >= kFirstCollectionCommand &&
            LOWORD(wp) <= kLastCollectionCommand) {
            CollectionFileClick(LOWORD(wp) - kFirstCollectionCommand);
            return 0;
        }
        if (lp == 0 && LOWORD(wp) == IDCANCEL) {
            EndModal(TModalResult::Cancel); // Escape closes the window
            return 0;
        }
        break;
    case WM_NOTIFY: {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
        if (hdr->hwndFrom != list_) break;
        switch (hdr->code) {
        case NM_DBLCLK:
            RunIfEnabled(I::EditAction, &TCollectionOrganizerForm::EditActionExecute);
            return 0;
        case NM_RCLICK:
            UpdateActions();
            Popup(I::ColorPopupMenu);
            return 0;
        case LVN_ITEMCHANGED:
        case LVN_ODSTATECHANGED:
            UpdateActions();
            return 0;
        case LVN_GETDISPINFOA:
        case LVN_GETDISPINFOW:
            // The A and W forms differ only in the text's type.
            ItemInfo(reinterpret_cast<NMLVDISPINFOA*>(lp)->item, hdr->code == LVN_GETDISPINFOW);
            return 0;
        default:
            return 0;
        }
    }
    case WM_DRAWITEM: {
        const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        if (di->hwndItem == Control(I::OpenDropButton) || di->hwndItem == Control(I::SaveDropButton)) {
            DrawDropButton(*di);
            return TRUE;
        }
        break;
    }
    case WM_INITMENUPOPUP:
        UpdateActions();
        break;
    case WM_CLIPBOARDUPDATE:
        UpdateActions();
        return 0;
    case WM_SIZE:
        if (list_) Layout();
        return 0;
    case WM_GETMINMAXINFO: {
        const TRect m = CollectionOrganizerMinimumClient();
        RECT frame{0, 0, m.right, m.bottom};
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(Handle(), GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongA(Handle(), GWL_EXSTYLE)));
        auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
        mm->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
        return 0;
    }
    default:
        break;
    }
    return TForm::HandleMessage(msg, wp, lp);
}
