#include "forms/win32/Form.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "forms/win32/Drawing.h"
#include "localization/LanguageChoice.h"
#include "localization/XLanguage.h"

// --- Components -----------------------------------------------------------------------------

TFormComponent::TFormComponent(const TComponentRow& row, std::span<const TExtraText> extra)
    : row_(&row), caption_(row.caption), hint_(row.hint), shownCaption_(LanguageText(row.caption)),
      shownHint_(LanguageText(row.hint)) {
    for (const TExtraText& t : extra)
        if (t.id == row.id) extra_.emplace_back(t.property, std::string());
}

std::string TFormComponent::Extra(std::string_view property) const {
    for (const auto& [name, value] : extra_)
        if (name == property) return value;
    return {};
}

bool TFormComponent::SetTextProperty(std::string_view property, const std::string& value) {
    if (property == "Hint") {
        hint_ = value;
        shownHint_ = LanguageText(value);
        return true;
    }
    if (property == "Caption") {
        switch (row_->kind) {
        case TComponentKind::Combo:
        case TComponentKind::PopupMenu:
        case TComponentKind::Edit:
        case TComponentKind::Memo:
        case TComponentKind::ScrollBar:
        case TComponentKind::ListBox:
            return false; // their text is the user's
        case TComponentKind::Pane:
            // Of a pane's windows only its buttons have captions.
            if (!*row_->caption) return false;
            break;
        case TComponentKind::MenuItem:
        default:
            break;
        }
        SetCaption(value);
        return true;
    }
    for (auto& [name, text] : extra_)
        if (name == property) {
            text = value;
            return true;
        }
    return false;
}

void TFormComponent::SetCaption(const std::string& caption) {
    caption_ = caption;
    shownCaption_ = LanguageText(caption);
    ShowCaption();
}

void TFormComponent::SetShownCaption(const std::wstring& caption) {
    caption_ = NarrowFrom(caption, LanguageCodePage());
    shownCaption_ = caption;
    ShowCaption();
}

void TFormComponent::SetShownHint(const std::wstring& hint) {
    hint_ = NarrowFrom(hint, LanguageCodePage());
    shownHint_ = hint;
}

void TFormComponent::ShowCaption() {
    if (row_->kind == TComponentKind::MenuItem) {
        if (!menu_) return;
        std::wstring text = shownCaption_;
        MENUITEMINFOW mi{};
        mi.cbSize = sizeof mi;
        mi.fMask = MIIM_STRING;
        mi.dwTypeData = text.data();
        SetMenuItemInfoW(menu_, commandId_, FALSE, &mi);
        return;
    }
    if (!hwnd_) return;
    // Captions use the toolkit's ampersand rule: "&&" shows one ampersand.
    SetWindowTextW(hwnd_, shownCaption_.c_str());
    if (row_->kind == TComponentKind::ToolButton) InvalidateRect(hwnd_, nullptr, FALSE);
}

void TFormComponent::SetDown(bool down) {
    if (down_ == down) return;
    down_ = down;
    if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

// --- Form -----------------------------------------------------------------------------------

TForm::TForm(std::span<const TComponentRow> rows, std::span<const TExtraText> extra)
    : rows_(rows), extra_(extra), onClick_(rows.size()), onChange_(rows.size()), onExit_(rows.size()) {
    for (const TComponentRow& r : rows)
        components_.push_back(std::make_unique<TFormComponent>(r, extra));
    OpenFormList().push_back(this);
}

TForm::~TForm() {
    std::vector<TForm*>& open = OpenFormList();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    // The names go with their windows; the pane windows name and unname themselves.
    for (auto& c : components_)
        if (c->Row().kind != TComponentKind::Pane) ReleaseComponentName(c->hwnd_);
    ReleaseComponentName(hwnd_.Get());
    // The derived form is gone: the window's last messages go to the default procedure.
    if (hwnd_) SetWindowLongPtrA(hwnd_.Get(), GWLP_USERDATA, 0);
    tooltip_.Reset();
    hwnd_.Reset();
}

void TForm::ReportError(TErrorKind kind, const char* what) {
    // An exception's text is English or holds a path: the system's code page. The others are the
    // language file's.
    const std::wstring text =
        kind == TErrorKind::Failure
            ? SystemText(what ? what : "")
            : LanguageText(Language().GetSectionMessage(
                  "Messages", kind == TErrorKind::NoMemory ? kNoMemoryMessage : kNotCompletedMessage));
    MessageBoxOwned(text, kMessageCaption, MB_OK | MB_ICONERROR);
}

void TForm::CreateFormWindow(const TFormWindow& w) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // A Unicode window, so that its caption and its notifications carry the texts as shown.
    const std::wstring className = SystemText(w.className);
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.hIcon = w.icon;
    wc.lpszClassName = className.c_str();
    if (!RegisterWindowClassW(wc)) throw std::runtime_error("cannot register the window class");
    formName_ = w.formName;
    owner_ = w.owner;
    captionMessage_ = w.captionMessage;
    HWND hwnd =
        CreateWindowExW(w.exStyle, className.c_str(), LanguageText(w.caption ? w.caption : "").c_str(),
                        w.style, w.x, w.y, w.width, w.height, w.owner, nullptr, instance, this);
    if (!hwnd) throw std::runtime_error("cannot create the window (" + std::to_string(GetLastError()) + ")");
    SetComponentName(hwnd, formName_);
}

void TForm::CreateDialogForm(const TDialogWindow& w, const TFormLayout& layout) {
    const TDialogFrame f = CenteredDialogFrame(w.centredOnScreen ? nullptr : w.owner, w.client);
    dialogFont_ = MakeMessageFont();
    CreateFormWindow({w.className, w.formName, w.caption, f.style, f.exStyle, f.x, f.y, f.width, f.height,
                      nullptr, w.owner, w.captionMessage});
    CreateComponents(dialogFont_.Get(), dialogFont_.Get());
    PlaceComponents(layout, nullptr);
}

void TForm::CreateComponents(HFONT font, HFONT boldFont) {
    font_ = font;
    boldFont_ = boldFont;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    RegisterContainerClasses(instance);
    tooltip_.Reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                   WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr, instance, nullptr));
    for (auto& cp : components_) {
        TFormComponent& c = *cp;
        const TComponentRow& row = c.Row();
        c.commandId_ = kFirstCommandId + row.id;
        if (row.kind == TComponentKind::PopupMenu) {
            menus_.emplace_back(CreatePopupMenu());
            c.menu_ = menus_.back().Get();
            continue;
        }
        if (row.kind == TComponentKind::MenuItem) {
            c.menu_ = ComponentAt(row.parent).menu_;
            if (row.Has(kRowSeparatorBefore)) AppendMenuA(c.menu_, MF_SEPARATOR, 0, nullptr);
            // Hidden entries exist as components but are not in the menu.
            if (!row.Has(kRowNotInMenu))
                AppendMenuW(c.menu_, MF_STRING, c.commandId_, c.shownCaption_.c_str());
            continue;
        }
        if (row.kind == TComponentKind::Pane) continue;
        HWND parent = row.parent == kFormParent ? Handle() : ComponentAt(row.parent).hwnd_;
        const wchar_t* cls = L"BUTTON";
        DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
        DWORD ex = 0;
        switch (row.kind) {
        case TComponentKind::Panel:
            cls = kPanelClassW;
            style |= WS_CLIPCHILDREN;
            ex |= WS_EX_CONTROLPARENT;
            break;
        case TComponentKind::ToolButton:
            style |= BS_OWNERDRAW;
            break;
        case TComponentKind::Button:
            style |= BS_PUSHBUTTON | WS_TABSTOP;
            break;
        case TComponentKind::CheckBox:
            style |= BS_AUTOCHECKBOX | WS_TABSTOP;
            break;
        case TComponentKind::Radio:
            style |= BS_AUTORADIOBUTTON | (row.Has(kRowGroupStart) ? WS_GROUP | WS_TABSTOP : 0);
            break;
        case TComponentKind::GroupBox:
            style |= BS_GROUPBOX | WS_CLIPCHILDREN;
            ex |= WS_EX_CONTROLPARENT;
            break;
        case TComponentKind::Combo:
            cls = L"COMBOBOX";
            style |= CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
            break;
        case TComponentKind::Label:
            cls = L"STATIC";
            style |= SS_LEFT;
            break;
        case TComponentKind::ValueLabel:
            cls = L"STATIC";
            style |= SS_LEFT | SS_NOPREFIX;
            break;
        case TComponentKind::Edit:
            cls = L"EDIT";
            style |= ES_AUTOHSCROLL | WS_TABSTOP;
            ex |= WS_EX_CLIENTEDGE;
            break;
        case TComponentKind::Memo:
            cls = L"EDIT";
            style |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP;
            ex |= WS_EX_CLIENTEDGE;
            break;
        case TComponentKind::ScrollBar:
            cls = L"SCROLLBAR";
            style |= SBS_HORZ | WS_TABSTOP;
            break;
        case TComponentKind::ListBox:
            cls = L"LISTBOX";
            style |= LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP;
            ex |= WS_EX_CLIENTEDGE;
            break;
        default:
            break;
        }
        // An edit box starts empty: its row's caption is no text of the user's.
        const bool edit = row.kind == TComponentKind::Edit || row.kind == TComponentKind::Memo;
        c.hwnd_ =
            CreateWindowExW(ex, cls, edit ? L"" : c.shownCaption_.c_str(), style, 0, 0, 0, 0, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.commandId_)), instance, nullptr);
        if (!c.hwnd_) throw std::runtime_error(std::string("cannot create ") + row.name);
        SendMessageA(c.hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        SetComponentName(c.hwnd_, row.name);
        if (row.kind == TComponentKind::GroupBox) MakeForwardingGroupBox(c.hwnd_);
        if (row.kind != TComponentKind::Panel) AddTooltip(c.hwnd_);
    }
    for (const TComponentRow& row : rows_)
        if (row.Has(kRowUnbuilt)) SetEnabledAt(row.id, false);
}

void TForm::AdoptWindow(uint16_t index, HWND hwnd) {
    TFormComponent& c = ComponentAt(index);
    if (c.Row().kind != TComponentKind::Pane || !hwnd) return;
    c.hwnd_ = hwnd;
    if (c.Row().Has(kRowUnbuilt)) SetEnabledAt(index, false);
    if (*c.Row().caption) {
        SetWindowTextW(hwnd, c.ShownCaption().c_str());
        AddTooltip(hwnd);
    }
}

void TForm::AddTooltip(HWND hwnd) {
    if (!tooltip_ || !hwnd) return;
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = Handle();
    ti.uId = reinterpret_cast<UINT_PTR>(hwnd);
    ti.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(tooltip_.Get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void TForm::PlaceComponents(const TFormLayout& layout, const std::function<bool(uint16_t index)>& skip) {
    for (const TComponentRow& row : rows_) {
        if (!row.Windowed() || !layout.PlacedAt(row.id) || row.kind == TComponentKind::Pane) continue;
        if (skip && skip(row.id)) continue;
        const TRect& r = layout.RectAt(row.id);
        HWND h = ControlAt(row.id);
        MoveWindow(h, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        ShowWindow(h, layout.VisibleAt(row.id) ? SW_SHOWNA : SW_HIDE);
    }
}

void TForm::ApplyTexts(TLanguage& language, const std::string& programFolder) {
    ApplyRowTexts(language, rows_, extra_, [this](uint16_t i) { return &ComponentAt(i); });
    if (captionMessage_ > 0 && Handle())
        SetWindowTextW(Handle(),
                       LanguageText(language.GetSectionMessage("Messages", captionMessage_)).c_str());
    XLanguage(programFolder).TranslateTree(*this, "Common");
}

std::vector<TForm*>& TForm::OpenFormList() {
    static std::vector<TForm*> forms;
    return forms;
}

std::vector<TForm*> TForm::OpenForms() {
    return OpenFormList();
}

void TForm::LanguageChanged(const std::string& programFolder) {
    ApplyTexts(Language(), programFolder);
}

void LanguageChangedInOpenForms(const std::string& programFolder) {
    // A form may open or close others while taking its texts: walk a copy, skip the gone ones.
    const std::vector<TForm*> forms = TForm::OpenForms();
    for (TForm* f : forms) {
        const std::vector<TForm*>& now = TForm::OpenFormList();
        if (std::find(now.begin(), now.end(), f) != now.end()) f->LanguageChanged(programFolder);
    }
}

TFormComponent* TForm::FromHandle(HWND hwnd) const {
    if (!hwnd) return nullptr;
    for (auto& c : components_)
        if (c->hwnd_ == hwnd) return c.get();
    return nullptr;
}

TFormComponent* TForm::FromCommand(UINT id) const {
    if (id < kFirstCommandId) return nullptr;
    const size_t i = id - kFirstCommandId;
    return i < components_.size() ? components_[i].get() : nullptr;
}

void TForm::SetTextAt(uint16_t index, const std::string& text) {
    const TComponentKind k = ComponentAt(index).Row().kind;
    if (k == TComponentKind::ToolButton || k == TComponentKind::Button)
        ComponentAt(index).SetCaption(text);
    else if (k == TComponentKind::Edit || k == TComponentKind::Memo)
        SetStoredTextAt(index, text);
    else
        SetTextAt(index, LanguageText(text));
}

void TForm::SetTextAt(uint16_t index, const std::wstring& text) {
    TFormComponent& c = ComponentAt(index);
    if (c.Row().kind == TComponentKind::ToolButton || c.Row().kind == TComponentKind::Button)
        c.SetShownCaption(text);
    else if (c.Row().kind == TComponentKind::ListBox)
        return; // a list's rows go through ListReplace
    else if (c.hwnd_ && WideWindowText(c.hwnd_) != text)
        SetWindowTextW(c.hwnd_, text.c_str());
}

void TForm::SetStoredTextAt(uint16_t index, const std::string& text) {
    const TComponentKind k = ComponentAt(index).Row().kind;
    if (k == TComponentKind::ToolButton || k == TComponentKind::Button)
        ComponentAt(index).SetShownCaption(StoredText(text));
    else if (k != TComponentKind::ListBox)
        SetTextAt(index, StoredText(text));
}

bool TForm::TypedTextAt(uint16_t index, std::string& text) {
    bool fits = true;
    text = ::TypedText(ControlAt(index), fits);
    return fits || WarnNotStorable(index);
}

bool TForm::TypedExampleLanguageAt(uint16_t index, std::string& text) {
    bool fits = true;
    text = ExampleLanguageFrom(WideWindowText(ControlAt(index)), &fits);
    return fits || WarnNotStorable(index);
}

bool TForm::WarnNotStorable(uint16_t index) {
    MessageBoxOwned(Language().GetSectionMessage("Messages", kTextNotStorableMessage), kMessageCaption,
                    MB_OK | MB_ICONWARNING);
    SetFocus(ControlAt(index));
    return false;
}

void TForm::SetFormCaption(const std::string& caption) {
    if (Handle() && WindowText(Handle()) != caption) SetWindowTextA(Handle(), caption.c_str());
}

void TForm::SetCheckedAt(uint16_t index, bool checked) {
    SendMessageA(ControlAt(index), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TForm::CheckedAt(uint16_t index) const {
    return SendMessageA(ControlAt(index), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TForm::SetEnabledAt(uint16_t index, bool enabled) {
    const TFormComponent& c = ComponentAt(index);
    // What a component opens or does is not built yet: it stays disabled, whatever the rules say.
    if (c.Row().Has(kRowUnbuilt)) enabled = false;
    if (c.Row().kind == TComponentKind::MenuItem) {
        EnableMenuItem(c.menu_, c.commandId_, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
        return;
    }
    if (c.hwnd_ && (IsWindowEnabled(c.hwnd_) != FALSE) != enabled) EnableWindow(c.hwnd_, enabled);
}

bool TForm::EnabledAt(uint16_t index) const {
    const TFormComponent& c = ComponentAt(index);
    if (c.Row().kind == TComponentKind::MenuItem) {
        const UINT state = GetMenuState(c.menu_, c.commandId_, MF_BYCOMMAND);
        return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
    }
    return c.hwnd_ && IsWindowEnabled(c.hwnd_);
}

void TForm::SetDownAt(uint16_t index, bool down) {
    ComponentAt(index).SetDown(down);
}

void TForm::SetVisibleAt(uint16_t index, bool visible) {
    if (HWND h = ControlAt(index)) ShowWindow(h, visible ? SW_SHOWNA : SW_HIDE);
}

void TForm::OnClickAt(uint16_t index, std::function<void()> handler) {
    onClick_.at(index) = std::move(handler);
}

void TForm::OnChangeAt(uint16_t index, std::function<void()> handler) {
    onChange_.at(index) = std::move(handler);
}

void TForm::OnExitAt(uint16_t index, std::function<void()> handler) {
    onExit_.at(index) = std::move(handler);
}

void TForm::SetScrollRangeAt(uint16_t index, int min, int max) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE;
    si.nMin = min;
    si.nMax = max;
    SetScrollInfo(ControlAt(index), SB_CTL, &si, TRUE);
}

void TForm::SetScrollPosAt(uint16_t index, int pos) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(ControlAt(index), SB_CTL, &si, TRUE);
}

int TForm::ScrollPosAt(uint16_t index) const {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_POS;
    GetScrollInfo(ControlAt(index), SB_CTL, &si);
    return si.nPos;
}

void TForm::Scrolled(TFormComponent& c, UINT code) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(c.hwnd_, SB_CTL, &si);
    int pos = si.nPos;
    switch (code) {
    case SB_LINELEFT:
        pos -= 1;
        break;
    case SB_LINERIGHT:
        pos += 1;
        break;
    case SB_PAGELEFT:
        pos -= kScrollPageStep;
        break;
    case SB_PAGERIGHT:
        pos += kScrollPageStep;
        break;
    case SB_LEFT:
        pos = si.nMin;
        break;
    case SB_RIGHT:
        pos = si.nMax;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        pos = si.nTrackPos;
        break;
    default:
        return;
    }
    pos = std::clamp(pos, si.nMin, std::max(si.nMin, si.nMax));
    if (pos == si.nPos) return;
    SetScrollPosAt(c.Row().id, pos);
    if (onChange_[c.Row().id]) onChange_[c.Row().id]();
}

void TForm::ClickAt(uint16_t index) {
    if (onClick_.at(index)) onClick_[index]();
}

namespace {

// The work area of the screen the point is on.
RECT WorkAreaAt(POINT p) {
    MONITORINFO m{};
    m.cbSize = sizeof m;
    if (GetMonitorInfoA(MonitorFromPoint(p, MONITOR_DEFAULTTONEAREST), &m)) return m.rcWork;
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// About the height of a menu: enough to tell whether it fits under a point.
int MenuHeight(HMENU menu) {
    int h = 2 * GetSystemMetrics(SM_CYEDGE) + 4;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        h += (state & MF_SEPARATOR) ? 9 : GetSystemMetrics(SM_CYMENUSIZE);
    }
    return h;
}

// The system may push a menu that does not fit up over its point; open it above instead.
UINT VerticalFlags(HMENU menu, int below, int above, int& y) {
    const RECT work = WorkAreaAt(POINT{0, below});
    if (below + MenuHeight(menu) <= work.bottom || above - MenuHeight(menu) < work.top) {
        y = below;
        return TPM_TOPALIGN;
    }
    y = above;
    return TPM_BOTTOMALIGN;
}

} // namespace

void TForm::PopupAt(uint16_t index) {
    POINT p;
    GetCursorPos(&p);
    PopupAt(index, p);
}

void TForm::PopupAt(uint16_t index, POINT screen) {
    HMENU menu = MenuAt(index);
    int y = screen.y;
    const UINT vertical = VerticalFlags(menu, screen.y, screen.y, y);
    SetForegroundWindow(Handle());
    TrackPopupMenu(menu, TPM_LEFTALIGN | vertical | TPM_RIGHTBUTTON, screen.x, y, 0, Handle(), nullptr);
    PostMessageA(Handle(), WM_NULL, 0, 0);
}

void TForm::PopupBelowAt(uint16_t index, HWND button) {
    // Under the button, or above it where the screen ends; never over it. A button in the right
    // half of the screen has its menu end at its right edge.
    HMENU menu = MenuAt(index);
    RECT r{};
    GetWindowRect(button, &r);
    const RECT work = WorkAreaAt(POINT{r.left, r.top});
    const bool right = (r.left + r.right) / 2 > (work.left + work.right) / 2;
    int y = r.bottom;
    const UINT vertical = VerticalFlags(menu, r.bottom, r.top, y);
    TPMPARAMS keepClear{sizeof(TPMPARAMS), r};
    SetForegroundWindow(Handle());
    TrackPopupMenuEx(menu,
                     (right ? TPM_RIGHTALIGN : TPM_LEFTALIGN) | vertical | TPM_VERTICAL | TPM_LEFTBUTTON,
                     right ? r.right : r.left, y, Handle(), &keepClear);
    PostMessageA(Handle(), WM_NULL, 0, 0);
}

int TForm::MessageBoxOwned(const std::string& text, const char* caption, UINT style) const {
    return MessageBoxOwned(LanguageText(text), caption, style);
}

int TForm::MessageBoxOwned(const std::wstring& text, const char* caption, UINT style) const {
    HWND owner = Handle() && IsWindowVisible(Handle()) ? Handle() : nullptr;
    return MessageBoxW(owner, text.c_str(), LanguageText(caption ? caption : "").c_str(), style);
}

// --- Modal loop -----------------------------------------------------------------------------

TModalResult TForm::ShowModal() {
    modal_ = TModalResult::None;
    // The owner takes no input while its dialog runs, and is active again afterwards.
    const bool disableOwner = owner_ && IsWindowEnabled(owner_);
    if (disableOwner) EnableWindow(owner_, FALSE);
    ShowWindow(Handle(), SW_SHOW);
    SetForegroundWindow(Handle());
    UpdateWindow(Handle());
    MSG msg;
    while (modal_ == TModalResult::None) {
        const BOOL r = GetMessageW(&msg, nullptr, 0, 0);
        if (r == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            modal_ = TModalResult::Cancel;
            break;
        }
        if (r < 0) {
            modal_ = TModalResult::Cancel;
            break;
        }
        if (PreTranslate(msg)) continue;
        if (!IsDialogMessageW(Handle(), &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (disableOwner) EnableWindow(owner_, TRUE);
    ShowWindow(Handle(), SW_HIDE);
    if (owner_) SetActiveWindow(owner_);
    return modal_;
}

void TForm::EndModal(TModalResult result) {
    modal_ = result;
    PostMessageA(Handle(), WM_NULL, 0, 0); // wake the loop
}

// --- Messages -------------------------------------------------------------------------------

LRESULT CALLBACK TForm::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    TForm* form = reinterpret_cast<TForm*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (msg == WM_NCCREATE) {
        form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
        form->hwnd_.Reset(hwnd);
    }
    if (!form) return DefWindowProcW(hwnd, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        // The window is going: the form keeps no handle to it.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        form->hwnd_.Release();
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    return form->Dispatch(hwnd, msg, wp, lp);
}

LRESULT TForm::Dispatch(HWND, UINT msg, WPARAM wp, LPARAM lp) {
    return GuardedCall([&] { return HandleMessage(msg, wp, lp); },
                       [this](TErrorKind kind, const char* what) { ReportError(kind, what); });
}

LRESULT TForm::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CLOSE:
        CloseRequested();
        return 0;
    case WM_COMMAND:
        Command(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp));
        return 0;
    case WM_DRAWITEM: {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        if (TFormComponent* c = FromHandle(di->hwndItem); c && c->Row().kind == TComponentKind::ToolButton) {
            TToolButtonLook look{c->Row().glyph, &c->Caption(), c->Down(), c->Row().Has(kRowBoldCaption)};
            look.shownCaption = &c->ShownCaption();
            DrawToolButton(*di, look, font_, boldFont_);
            return TRUE;
        }
        break;
    }
    case WM_NOTIFYFORMAT:
        return NFR_UNICODE;
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (hdr->code == TTN_GETDISPINFOW) {
            auto* di = reinterpret_cast<NMTTDISPINFOW*>(lp);
            if (TFormComponent* c = FromHandle(reinterpret_cast<HWND>(hdr->idFrom))) {
                tipText_ = c->ShownHint();
                di->lpszText = tipText_.data();
                di->hinst = nullptr;
            }
            return 0;
        }
        if (hdr->code == TTN_GETDISPINFOA) {
            auto* di = reinterpret_cast<NMTTDISPINFOA*>(lp);
            if (TFormComponent* c = FromHandle(reinterpret_cast<HWND>(hdr->idFrom))) {
                di->lpszText = const_cast<char*>(c->Hint().c_str());
                di->hinst = nullptr;
            }
            return 0;
        }
        break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        HDC dc = reinterpret_cast<HDC>(wp);
        const TFormComponent* c = FromHandle(reinterpret_cast<HWND>(lp));
        const bool value = c && c->Row().kind == TComponentKind::ValueLabel;
        SetBkColor(dc, GetSysColor(value ? COLOR_WINDOW : COLOR_BTNFACE));
        SetTextColor(dc, GetSysColor(value ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(value ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    case WM_HSCROLL:
        if (TFormComponent* c = FromHandle(reinterpret_cast<HWND>(lp));
            c && c->Row().kind == TComponentKind::ScrollBar) {
            Scrolled(*c, LOWORD(wp));
            return 0;
        }
        break;
    case kPaintChildMessage: {
        const TFormComponent* c = FromHandle(reinterpret_cast<HWND>(wp));
        return c && PaintChild(c->Row().id, reinterpret_cast<HDC>(lp)) ? TRUE : FALSE;
    }
    default:
        break;
    }
    return DefWindowProcW(Handle(), msg, wp, lp);
}

void TForm::Command(UINT id, UINT notification, HWND control) {
    if (!control && id == IDCANCEL) {
        if (cancel_ != kFormParent) ClickAt(cancel_);
        return;
    }
    TFormComponent* c = FromCommand(id);
    if (!c) return;
    const uint16_t i = c->Row().id;
    if (!control) {
        // A menu entry (notification 0; 1 would be an accelerator).
        if (notification == 0 && c->Row().kind == TComponentKind::MenuItem) ClickAt(i);
        return;
    }
    if (c->Row().kind == TComponentKind::Combo) {
        if (notification == CBN_SELCHANGE && onChange_[i]) onChange_[i]();
        return;
    }
    if (c->Row().kind == TComponentKind::Edit || c->Row().kind == TComponentKind::Memo) {
        if (notification == EN_CHANGE && onChange_[i])
            onChange_[i]();
        else if (notification == EN_KILLFOCUS && onExit_[i])
            onExit_[i]();
        return;
    }
    if (c->Row().kind == TComponentKind::ListBox) {
        if (notification == LBN_SELCHANGE && onChange_[i]) onChange_[i]();
        return;
    }
    if (notification == BN_CLICKED) ClickAt(i);
}

// --- Small helpers --------------------------------------------------------------------------

std::string WindowText(HWND hwnd) {
    return StoredFrom(WideWindowText(hwnd));
}

std::string TypedText(HWND hwnd, bool& fits) {
    return StoredFrom(WideWindowText(hwnd), &fits);
}

std::wstring WideWindowText(HWND hwnd) {
    const int n = std::max(GetWindowTextLengthW(hwnd), 0);
    std::wstring s(static_cast<size_t>(n) + 1, L'\0');
    const int got = GetWindowTextW(hwnd, s.data(), n + 1);
    s.resize(static_cast<size_t>(std::clamp(got, 0, n)));
    return s;
}

std::wstring WideComboText(HWND combo, int index) {
    const LRESULT n = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n == CB_ERR || n < 0) return {};
    std::wstring s(static_cast<size_t>(n) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(n));
    return s;
}

std::string ComboTextIn(HWND combo, int index, UINT codePage) {
    return NarrowFrom(WideComboText(combo, index), codePage);
}

void ComboReplaceFrom(HWND combo, int keep, const std::vector<std::wstring>& append, int select) {
    for (int i = ComboCount(combo) - 1; i >= keep; --i)
        SendMessageW(combo, CB_DELETESTRING, static_cast<WPARAM>(i), 0);
    for (const std::wstring& s : append)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

void ListReplace(HWND list, const std::vector<std::wstring>& rows, int select) {
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const std::wstring& s : rows)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

std::string ComboText(HWND combo, int index) {
    return StoredFrom(WideComboText(combo, index));
}

int ComboSelection(HWND combo) {
    return static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
}

int ComboCount(HWND combo) {
    return static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
}

void ComboReplaceFrom(HWND combo, int keep, const std::vector<std::string>& append, int select) {
    std::vector<std::wstring> shown;
    shown.reserve(append.size());
    for (const std::string& s : append)
        shown.push_back(StoredText(s));
    ComboReplaceFrom(combo, keep, shown, select);
}

std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern, DWORD skipped) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    TFindHandle find(FindFirstFileA((folder + "\\" + pattern).c_str(), &fd));
    if (!find) return names;
    do {
        if (!(fd.dwFileAttributes & skipped)) names.emplace_back(fd.cFileName);
    } while (FindNextFileA(find.Get(), &fd));
    return names;
}

std::vector<std::filesystem::path> FindFileNames(const std::filesystem::path& folder,
                                                 const std::wstring& pattern, DWORD skipped) {
    std::vector<std::filesystem::path> names;
    std::wstring search = folder.native();
    if (search.empty()) return names; // not the current folder
    if (search.back() != L'\\' && search.back() != L'/') search += L'\\';
    WIN32_FIND_DATAW fd;
    TFindHandle find(FindFirstFileW((search + pattern).c_str(), &fd));
    if (!find) return names;
    do {
        if (!(fd.dwFileAttributes & skipped)) names.emplace_back(std::wstring(fd.cFileName));
    } while (FindNextFileW(find.Get(), &fd));
    return names;
}

std::string ListText(HWND list, int index) {
    const LRESULT n = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n == LB_ERR || n < 0) return {};
    std::wstring s(static_cast<size_t>(n) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(n));
    return StoredFrom(s);
}

int ListSelection(HWND list) {
    return static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
}

int ListCount(HWND list) {
    return static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
}

void ListReplace(HWND list, const std::vector<std::string>& rows, int select) {
    std::vector<std::wstring> shown;
    shown.reserve(rows.size());
    for (const std::string& s : rows)
        shown.push_back(StoredText(s));
    ListReplace(list, shown, select);
}

void ListSetText(HWND list, int index, const std::string& text) {
    ListSetText(list, index, StoredText(text));
}

void ListSetText(HWND list, int index, const std::wstring& text) {
    if (index < 0 || index >= ListCount(list)) return;
    const int sel = ListSelection(list);
    SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
}

TDialogFrame CenteredDialogFrame(HWND owner, const TRect& client, DWORD style, DWORD exStyle) {
    TDialogFrame f{style, exStyle, 0, 0, 0, 0};
    RECT frame{0, 0, client.right, client.bottom};
    AdjustWindowRectEx(&frame, f.style, FALSE, f.exStyle);
    f.width = frame.right - frame.left;
    f.height = frame.bottom - frame.top;
    RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner) GetWindowRect(owner, &around);
    f.x = (around.left + around.right - f.width) / 2;
    f.y = (around.top + around.bottom - f.height) / 2;
    return f;
}
