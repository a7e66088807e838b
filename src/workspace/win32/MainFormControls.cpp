#include "workspace/win32/MainFormControls.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

namespace {

using K = TControlKind;
using G = TGlyph;

// The default layout's English texts; the language file replaces them when the window is shown.
constexpr TControlDef kControls[] = {
    {"ToolPanel1", K::Panel, "", ""},
    {"ToolPanel2", K::Panel, "", ""},
    {"Panel1", K::Pane, "", ""},
    {"Panel2", K::Pane, "", ""},
    {"PaintBox1", K::Pane, "", ""},
    {"PaintBox2", K::Pane, "", ""},
    {"HScrollBar1", K::Pane, "", ""},
    {"VScrollBar1", K::Pane, "", ""},
    {"HScrollBar2", K::Pane, "", ""},
    {"VScrollBar2", K::Pane, "", ""},
    {"BottomPanel", K::Panel, "", ""},
    {"OptionPanel", K::Panel, "", "Correction options"},
    {"pnlOkCancel", K::Panel, "", ""},
    {"pnlUndo", K::Panel, "", ""},
    {"pnlExperience", K::Panel, "", ""},
    {"pnlScale1", K::Panel, "", ""},
    {"pnlScale2", K::Panel, "", ""},

    {"sbtHand1", K::ToolButton, "", "Hand", G::Hand},
    {"btZoom1", K::ToolButton, "", "Zoom to a rectangle", G::Zoom},
    {"sbtEyeDropper1", K::ToolButton, "", "Eyedropper", G::EyeDropper},
    {"sbtFromImage1", K::ToolButton, "", "Extract new color from image", G::FromImage},
    {"sbtRefWhite", K::ToolButton, "", "Reference white region", G::RefWhite},
    {"sbtRefBlack", K::ToolButton, "", "Reference black region", G::RefBlack},
    {"sbtRefGray", K::ToolButton, "", "Reference gray region", G::RefGray},
    {"sbtRefRegion", K::ToolButton, "", "Reference color region", G::RefRegion},
    {"sbtDeleteActive", K::ToolButton, "", "Delete active region", G::DeleteActive},
    {"sbtDeleteAll", K::ToolButton, "", "Delete all regions", G::DeleteAll},
    {"sbtZoomOut1", K::Pane, "-", "Zoom out"},
    {"sbtScale1", K::Pane, "1:1", "Actual size"},
    {"sbtZoomIn1", K::Pane, "+", "Zoom in"},
    {"btBack", K::ToolButton, "", "Back", G::Back},
    {"cmbUndo", K::Combo, "", "Undo/Redo"},
    {"btForward", K::ToolButton, "", "Forward", G::Forward},

    {"sbtHand2", K::ToolButton, "", "Hand", G::Hand},
    {"btZoom2", K::ToolButton, "", "Zoom to a rectangle", G::Zoom},
    {"sbtEyeDropper2", K::ToolButton, "", "Eyedropper", G::EyeDropper},
    {"sbtFromImage2", K::ToolButton, "", "Extract new color from image", G::FromImage},
    {"sbtZoomOut2", K::Pane, "-", "Zoom out"},
    {"sbtScale2", K::Pane, "1:1", "Actual size"},
    {"sbtZoomIn2", K::Pane, "+", "Zoom in"},
    {"lbSecondImage", K::Label, "", ""},

    {"lbXPos", K::Label, "X:", ""},
    {"lbXPosValue", K::ValueLabel, "", ""},
    {"lbYPos", K::Label, "Y:", ""},
    {"lbYPosValue", K::ValueLabel, "", ""},
    {"lbR", K::Label, "R:", ""},
    {"lbRValue", K::ValueLabel, "", ""},
    {"lbG", K::Label, "G:", ""},
    {"lbGValue", K::ValueLabel, "", ""},
    {"lbB", K::Label, "B:", ""},
    {"lbBValue", K::ValueLabel, "", ""},
    {"lbC", K::Label, "C:", ""},
    {"lbCValue", K::ValueLabel, "", ""},
    {"lbM", K::Label, "M:", ""},
    {"lbMValue", K::ValueLabel, "", ""},
    {"lbY", K::Label, "Y:", ""},
    {"lbYValue", K::ValueLabel, "", ""},
    {"lbK", K::Label, "K:", ""},
    {"lbKValue", K::ValueLabel, "", ""},
    {"chbSynchronize", K::CheckBox, "Synchronize", "Synchronize scrolling both windows"},

    {"grbWhitePoint", K::GroupBox, "White point (region)", ""},
    {"sbtRefWhiteV", K::ToolButton, "", "Reference white region", G::RefWhite},
    {"cmbWhitePoints", K::Combo, "", ""},
    {"btEditWhiteSheet", K::Button, "Edit...", "Edit list of white points"},
    {"rbtWhiteColor", K::Radio, "color", "", G::None, true},
    {"rbtWhiteColorBrightness", K::Radio, "color && brightness", ""},
    {"grbBlackPoint", K::GroupBox, "Black point (region)", ""},
    {"sbtRefBlackV", K::ToolButton, "", "Reference black region", G::RefBlack},
    {"cmbBlackPoints", K::Combo, "", ""},
    {"btEditBlackPaint", K::Button, "Edit...", "Edit list of black points"},
    {"rbtBlackColor", K::Radio, "color", "", G::None, true},
    {"rbtBlackColorBrightness", K::Radio, "color && brightness", ""},
    {"grbColCorLevel", K::GroupBox, "Level", ""},
    {"lbWhiteHues", K::Label, "White:", ""},
    {"btWhiteLevel", K::Button, "soft", ""},
    {"lbBlackHues", K::Label, "Black:", ""},
    {"btBlackLevel", K::Button, "soft", ""},
    {"grbGray", K::GroupBox, "Gray", ""},
    {"sbtRefGrayV", K::ToolButton, "", "Reference gray region", G::RefGray},
    {"grbColorPoint", K::GroupBox, "Color point (region)", ""},
    {"sbtRefRegionV", K::ToolButton, "", "Reference color region", G::RefRegion},
    {"rbtColor", K::Radio, "color", "", G::None, true},
    {"rbtColorBrightness", K::Radio, "color && brightness", ""},
    {"lbActiveColor", K::Label, "", ""},

    {"btAddColor", K::Button, "Add", "Add a color to the collection"},
    {"btEditColor", K::Button, "Edit", "Edit the selected color"},
    {"btDeleteColor", K::Button, "Delete", "Delete the selected color"},
    {"btOpenCollection", K::Button, "Open", "Open a collection"},
    {"btSaveCollectionAs", K::Button, "Save as", "Save the collection under a new name"},
    {"CollectionManagerSpeedButton", K::Button, "Manager...", "", G::None, false, 1003},
    {"cmpPalette", K::Panel, "", ""},
    {"lbComment", K::Label, "", ""},
    {"cmbExperience", K::Combo, "", "Stored experiences"},
    {"btApplyExperience", K::Button, "Apply", "Apply selected experience"},
    {"btSaveExperience", K::Button, "Save", "Save current experience"},
    {"btEditExperience", K::Button, "Edit...", "Edit experience"},

    {"sbtFromImage", K::ToolButton, "", "Extract new color from image", G::FromImage},
    {"chbAutocorrection", K::CheckBox, "Auto-correction", "Use auto-correction for white and black hues"},
    {"sbtStart", K::ToolButton, "Start", "Start processing"},
    {"sbtReplaceImage", K::ToolButton, "", "Use the processed image as the initial one", G::ReplaceImage},
    {"sbtMoveImageRight", K::ToolButton, "", "Use the image as the processed one", G::MoveRight},

    {"btOK", K::Button, "OK", ""},
    {"btCancel", K::Button, "Cancel", ""},
    {"btExamples", K::Button, "Examples", ""},
    {"btHelp", K::Button, "Help", ""},
};

constexpr TMenuEntryDef kMenus[] = {
    {"LevelPopupMenu", "mnLevelNone", "none"},
    {"LevelPopupMenu", "mnLevelSupersoft", "supersoft"},
    {"LevelPopupMenu", "mnLevelSoft", "soft"},
    {"LevelPopupMenu", "mnLevelMean", "mean"},
    {"LevelPopupMenu", "mnLevelDeep", "deep"},
    {"ImagePopupMenu", "mnDeleteActive", "Delete active region"},
    {"ImagePopupMenu", "mnDeleteAll", "Delete all regions"},
    {"ImagePopupMenu", "", ""},
    {"ImagePopupMenu", "mnCancel", "Cancel"},
    {"ExamplesPopupMenu", "mnExample1", "Example 1"},
    {"ExamplesPopupMenu", "mnExample2", "Example 2"},
    {"ExamplesPopupMenu", "mnExample3", "Example 3"},
    {"ExamplesPopupMenu", "mnOtherExamples", "Other examples..."},
    {"ExamplesPopupMenu", "", ""},
    {"ExamplesPopupMenu", "mnOpenExample", "Open example..."},
    {"ExamplesPopupMenu", "mnTranslateExample", "Translate example..."},
    {"HelpPopupMenu", "mnYourFirstStep", "Your first step"},
    {"HelpPopupMenu", "mnContents", "Contents"},
    {"HelpPopupMenu", "", ""},
    {"HelpPopupMenu", "mnOurDevelopments", "Our developments"},
    {"HelpPopupMenu", "mnOurDealers", "Our dealers", 0, false},
    {"HelpPopupMenu", "mnOrderingInformation", "Ordering information"},
    {"HelpPopupMenu", "mnTechnicalSupport", "Technical support"},
    {"HelpPopupMenu", "", ""},
    {"HelpPopupMenu", "mnLanguage", "Language..."},
    {"CollectionPopupMenu", "mnAddColor", "Add color..."},
    {"CollectionPopupMenu", "mnEditColor", "Edit color..."},
    {"CollectionPopupMenu", "mnDeleteColor", "Delete color"},
    {"CollectionPopupMenu", "", ""},
    {"CollectionPopupMenu", "mnOpenCollection", "Open collection..."},
    {"CollectionPopupMenu", "mnSaveCollectionAs", "Save collection as..."},
    {"CollectionPopupMenu", "CollectionDivMenuItem", "-", 0, false},
    {"CollectionPopupMenu", "CollectionMenuItem", "Collection", 1000, false},
    {"CollectionPopupMenu", "", ""},
    {"CollectionPopupMenu", "CopyColorMenuItem", "Copy", 1001},
    {"CollectionPopupMenu", "PasteColorMenuItem", "Paste", 1002},
};

std::string MenuText(const std::string& caption) {
    return caption;
}

LRESULT CALLBACK ForwardingSubclass(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    switch (msg) {
    case WM_ERASEBKGND: {
        // A group box draws only its frame and caption; its inside is the panel's face.
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        if (HWND root = GetAncestor(hwnd, GA_ROOT); root && root != hwnd) return SendMessageA(root, msg, wp, lp);
        break;
    default:
        break;
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
}

LRESULT CALLBACK ContainerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        HWND root = GetAncestor(hwnd, GA_ROOT);
        if (!root || !SendMessageA(root, kPaintChildMessage, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(dc)))
            FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // painted whole in WM_PAINT
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        if (HWND root = GetAncestor(hwnd, GA_ROOT); root && root != hwnd) {
            return SendMessageA(root, msg, wp, lp);
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

void DottedRect(HDC dc, int l, int t, int r, int b, COLORREF color) {
    for (int x = l; x < r; x += 2) {
        SetPixel(dc, x, t, color);
        SetPixel(dc, x, b - 1, color);
    }
    for (int y = t; y < b; y += 2) {
        SetPixel(dc, l, y, color);
        SetPixel(dc, r - 1, y, color);
    }
}

void Magnifier(HDC dc, int cx, int cy, COLORREF ink) {
    HPEN pen = CreatePen(PS_SOLID, 2, ink);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Ellipse(dc, cx - 7, cy - 7, cx + 4, cy + 4);
    Line(dc, cx + 3, cy + 3, cx + 8, cy + 8);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

void Triangle(HDC dc, int cx, int cy, bool right, COLORREF ink) {
    POINT p[3];
    if (right) {
        p[0] = {cx - 4, cy - 6};
        p[1] = {cx + 4, cy};
        p[2] = {cx - 4, cy + 6};
    } else {
        p[0] = {cx + 4, cy - 6};
        p[1] = {cx - 4, cy};
        p[2] = {cx + 4, cy + 6};
    }
    HBRUSH brush = CreateSolidBrush(ink);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, p, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
}

void Swatch(HDC dc, int l, int t, int r, int b, COLORREF fill, COLORREF frame) {
    HBRUSH brush = CreateSolidBrush(fill);
    RECT rc{l, t, r, b};
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
    HBRUSH edge = CreateSolidBrush(frame);
    FrameRect(dc, &rc, edge);
    DeleteObject(edge);
}

void RedCross(HDC dc, int cx, int cy) {
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(200, 30, 30));
    HGDIOBJ old = SelectObject(dc, pen);
    Line(dc, cx - 4, cy - 4, cx + 4, cy + 4);
    Line(dc, cx + 4, cy - 4, cx - 4, cy + 4);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void DrawGlyph(HDC dc, const RECT& r, TGlyph glyph, bool enabled) {
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const COLORREF ink = enabled ? RGB(0, 0, 0) : GetSysColor(COLOR_GRAYTEXT);
    HPEN pen = CreatePen(PS_SOLID, 1, ink);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    switch (glyph) {
    case TGlyph::Hand: {
        // Palm and four fingers.
        HBRUSH brush = CreateSolidBrush(enabled ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNFACE));
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        RoundRect(dc, cx - 6, cy - 1, cx + 6, cy + 8, 4, 4);
        for (int f = 0; f < 4; ++f)
            RoundRect(dc, cx - 6 + 3 * f, cy - 8 + (f == 0 || f == 3 ? 2 : 0), cx - 3 + 3 * f, cy + 1, 2, 2);
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
        break;
    }
    case TGlyph::Zoom:
        Magnifier(dc, cx, cy, ink);
        DottedRect(dc, cx - 5, cy - 5, cx + 3, cy + 3, ink);
        break;
    case TGlyph::ZoomIn:
        Magnifier(dc, cx, cy, ink);
        Line(dc, cx - 4, cy - 2, cx + 2, cy - 2);
        Line(dc, cx - 2, cy - 5, cx - 2, cy + 1);
        break;
    case TGlyph::ZoomOut:
        Magnifier(dc, cx, cy, ink);
        Line(dc, cx - 4, cy - 2, cx + 2, cy - 2);
        break;
    case TGlyph::EyeDropper: {
        HPEN thick = CreatePen(PS_SOLID, 3, ink);
        SelectObject(dc, thick);
        Line(dc, cx - 6, cy + 6, cx + 3, cy - 3);
        SelectObject(dc, pen);
        DeleteObject(thick);
        HBRUSH brush = CreateSolidBrush(ink);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        Ellipse(dc, cx + 1, cy - 8, cx + 8, cy - 1);
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
        break;
    }
    case TGlyph::FromImage:
        DottedRect(dc, cx - 8, cy - 8, cx + 3, cy + 3, ink);
        Swatch(dc, cx - 1, cy - 1, cx + 8, cy + 8, enabled ? RGB(230, 120, 40) : GetSysColor(COLOR_BTNFACE), ink);
        break;
    case TGlyph::RefWhite:
    case TGlyph::RefBlack:
    case TGlyph::RefGray:
    case TGlyph::RefRegion: {
        const COLORREF fill = glyph == TGlyph::RefWhite   ? RGB(255, 255, 255)
                              : glyph == TGlyph::RefBlack ? RGB(0, 0, 0)
                              : glyph == TGlyph::RefGray  ? RGB(128, 128, 128)
                                                          : RGB(40, 140, 220);
        Swatch(dc, cx - 4, cy - 4, cx + 5, cy + 5, enabled ? fill : GetSysColor(COLOR_BTNFACE), ink);
        DottedRect(dc, cx - 8, cy - 8, cx + 9, cy + 9, ink);
        break;
    }
    case TGlyph::DeleteActive:
        DottedRect(dc, cx - 8, cy - 7, cx + 5, cy + 6, ink);
        if (enabled) RedCross(dc, cx + 3, cy + 4);
        else Line(dc, cx, cy + 1, cx + 7, cy + 8);
        break;
    case TGlyph::DeleteAll:
        DottedRect(dc, cx - 9, cy - 8, cx + 1, cy + 2, ink);
        DottedRect(dc, cx - 5, cy - 4, cx + 5, cy + 6, ink);
        if (enabled) RedCross(dc, cx + 4, cy + 4);
        else Line(dc, cx + 1, cy + 1, cx + 8, cy + 8);
        break;
    case TGlyph::Back:
        Triangle(dc, cx, cy, false, ink);
        break;
    case TGlyph::Forward:
        Triangle(dc, cx, cy, true, ink);
        break;
    case TGlyph::ReplaceImage:
        // Right image becomes the left one.
        Swatch(dc, cx + 2, cy - 7, cx + 11, cy + 2, enabled ? RGB(120, 180, 120) : GetSysColor(COLOR_BTNFACE), ink);
        Triangle(dc, cx - 4, cy + 3, false, ink);
        Line(dc, cx - 2, cy + 3, cx + 6, cy + 3);
        break;
    case TGlyph::MoveRight:
        Swatch(dc, cx - 11, cy - 7, cx - 2, cy + 2, enabled ? RGB(180, 150, 110) : GetSysColor(COLOR_BTNFACE), ink);
        Triangle(dc, cx + 4, cy + 3, true, ink);
        Line(dc, cx - 6, cy + 3, cx + 2, cy + 3);
        break;
    case TGlyph::None:
        break;
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

} // namespace

std::span<const TControlDef> MainFormControlDefs() {
    return kControls;
}

const TControlDef* FindControlDef(std::string_view name) {
    for (const TControlDef& d : kControls)
        if (name == d.name) return &d;
    return nullptr;
}

std::span<const TMenuEntryDef> MainFormMenuDefs() {
    return kMenus;
}

ATOM SetComponentName(HWND hwnd, const char* name) {
    ATOM atom = GlobalAddAtomA(name);
    if (atom) SetPropA(hwnd, "Name", reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(atom)));
    return atom;
}

std::string ComponentName(HWND hwnd) {
    ATOM atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropA(hwnd, "Name")));
    if (!atom) return {};
    char name[256];
    UINT n = GlobalGetAtomNameA(atom, name, sizeof name);
    return std::string(name, n);
}

// --- Components -----------------------------------------------------------------------------

TControl::TControl(const TControlDef& def, int id) : TFormComponent(def.name, def.tag), def_(&def), id_(id) {
    caption_ = def.caption;
    hint_ = def.hint;
}

bool TControl::SetTextProperty(std::string_view property, const std::string& value) {
    if (property == "Hint") {
        hint_ = value;
        return true;
    }
    if (property == "Caption") {
        // Scroll bars, combo boxes, paint boxes and the palette strip have no caption.
        switch (def_->kind) {
        case TControlKind::HScroll:
        case TControlKind::VScroll:
        case TControlKind::Combo:
        case TControlKind::PaintBox:
            return false;
        case TControlKind::Pane:
            if (name_.rfind("sbt", 0) != 0) return false;
            SetCaption(value);
            return true;
        default:
            SetCaption(value);
            return true;
        }
    }
    if (name_ == "cmpPalette" && property == "ScrollHint") {
        scrollHint_ = value;
        return true;
    }
    if (name_ == "cmpPalette" && property == "MoveHint") {
        moveHint_ = value;
        return true;
    }
    return false;
}

void TControl::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (!hwnd_) return;
    // Captions use the toolkit's ampersand rule: "&&" shows one ampersand.
    SetWindowTextA(hwnd_, caption.c_str());
    if (def_->kind == TControlKind::ToolButton) InvalidateRect(hwnd_, nullptr, FALSE);
}

void TControl::SetDown(bool down) {
    if (down_ == down) return;
    down_ = down;
    if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

TMenuEntry::TMenuEntry(const TMenuEntryDef& def, HMENU menu, UINT id)
    : TFormComponent(def.name, def.tag), menu_(menu), id_(id), menuName_(def.menu) {
    caption_ = def.caption;
}

bool TMenuEntry::SetTextProperty(std::string_view property, const std::string& value) {
    if (property == "Hint") {
        hint_ = value;
        return true;
    }
    if (property != "Caption") return false;
    caption_ = value;
    std::string text = MenuText(value);
    MENUITEMINFOA mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_STRING;
    mi.dwTypeData = text.data();
    SetMenuItemInfoA(menu_, id_, FALSE, &mi);
    return true;
}

TMainFormComponents::~TMainFormComponents() {
    for (auto& c : controls_)
        if (c->Kind() != TControlKind::Pane && c->hwnd_ && IsWindow(c->hwnd_)) RemovePropA(c->hwnd_, "Name");
    if (form_ && IsWindow(form_)) RemovePropA(form_, "Name");
    for (ATOM a : atoms_)
        GlobalDeleteAtom(a);
    for (auto& [name, menu] : menus_)
        DestroyMenu(menu);
}

void TMainFormComponents::Create(HWND form, HINSTANCE instance, HFONT font,
                                 const std::function<std::string(const char*)>& parentOf) {
    form_ = form;
    if (ATOM a = SetComponentName(form, "MainForm")) atoms_.push_back(a);
    RegisterContainerClasses(instance);

    tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form, nullptr, instance,
                               nullptr);

    int id = kFirstControlId;
    for (const TControlDef& def : kControls) {
        auto c = std::make_unique<TControl>(def, id++);
        if (def.kind == TControlKind::Pane) {
            controls_.push_back(std::move(c));
            continue;
        }
        const std::string parentName = parentOf(def.name);
        HWND parent = form;
        if (!parentName.empty())
            if (TControl* p = Find(parentName)) parent = p->hwnd_;
        const char* cls = "BUTTON";
        DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
        DWORD ex = 0;
        switch (def.kind) {
        case TControlKind::Panel:
            cls = kPanelClass;
            style |= WS_CLIPCHILDREN;
            ex |= WS_EX_CONTROLPARENT;
            break;
        case TControlKind::PaintBox:
            cls = kPaintBoxClass;
            break;
        case TControlKind::HScroll:
            cls = "SCROLLBAR";
            style |= SBS_HORZ;
            break;
        case TControlKind::VScroll:
            cls = "SCROLLBAR";
            style |= SBS_VERT;
            break;
        case TControlKind::ToolButton:
            style |= BS_OWNERDRAW;
            break;
        case TControlKind::Button:
            style |= BS_PUSHBUTTON | WS_TABSTOP;
            break;
        case TControlKind::CheckBox:
            style |= BS_AUTOCHECKBOX | WS_TABSTOP;
            break;
        case TControlKind::Radio:
            style |= BS_AUTORADIOBUTTON | (def.groupStart ? WS_GROUP | WS_TABSTOP : 0);
            break;
        case TControlKind::GroupBox:
            style |= BS_GROUPBOX | WS_CLIPCHILDREN;
            ex |= WS_EX_CONTROLPARENT;
            break;
        case TControlKind::Combo:
            cls = "COMBOBOX";
            style |= CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
            break;
        case TControlKind::Label:
            cls = "STATIC";
            style |= SS_LEFT;
            break;
        case TControlKind::Pane:
            break;
        case TControlKind::ValueLabel:
            cls = "STATIC";
            style |= SS_LEFT | SS_NOPREFIX;
            break;
        }
        c->hwnd_ = CreateWindowExA(ex, cls, def.caption, style, 0, 0, 0, 0, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(c->id_)), instance, nullptr);
        if (!c->hwnd_) throw std::runtime_error(std::string("cannot create ") + def.name);
        SendMessageA(c->hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (ATOM a = SetComponentName(c->hwnd_, def.name)) atoms_.push_back(a);
        if (def.kind == TControlKind::GroupBox) SetWindowSubclass(c->hwnd_, ForwardingSubclass, 1, 0);
        if (def.kind != TControlKind::Panel && def.kind != TControlKind::PaintBox) AddTool(c->hwnd_);
        controls_.push_back(std::move(c));
    }

    UINT menuId = kFirstMenuId;
    for (const TMenuEntryDef& def : kMenus) {
        HMENU menu = Menu(def.menu);
        if (!menu) {
            menu = CreatePopupMenu();
            menus_.emplace_back(def.menu, menu);
        }
        if (!*def.name) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        // Hidden entries exist as components but are not in the menu.
        UINT id = menuId++;
        if (def.visible) AppendMenuA(menu, MF_STRING, id, def.caption);
        entries_.push_back(std::make_unique<TMenuEntry>(def, menu, id));
    }
}

void TMainFormComponents::AddTool(HWND hwnd) {
    if (!tooltip_ || !hwnd) return;
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = form_;
    ti.uId = reinterpret_cast<UINT_PTR>(hwnd);
    ti.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

void TMainFormComponents::Adopt(std::string_view name, HWND hwnd) {
    TControl* c = Find(name);
    if (!c || c->Kind() != TControlKind::Pane || !hwnd) return;
    c->hwnd_ = hwnd;
    if (name.rfind("sbt", 0) == 0) {
        SetWindowTextA(hwnd, c->Caption().c_str());
        AddTool(hwnd);
    }
}

TControl* TMainFormComponents::Find(std::string_view name) const {
    for (auto& c : controls_)
        if (c->Name() == name) return c.get();
    return nullptr;
}

TControl* TMainFormComponents::FromHandle(HWND hwnd) const {
    for (auto& c : controls_)
        if (c->hwnd_ == hwnd) return c.get();
    return nullptr;
}

TControl* TMainFormComponents::FromId(int id) const {
    const int i = id - kFirstControlId;
    return i >= 0 && i < static_cast<int>(controls_.size()) ? controls_[i].get() : nullptr;
}

TMenuEntry* TMainFormComponents::Entry(std::string_view name) const {
    for (auto& e : entries_)
        if (e->Name() == name) return e.get();
    return nullptr;
}

TMenuEntry* TMainFormComponents::EntryFromId(UINT id) const {
    for (auto& e : entries_)
        if (e->Id() == id) return e.get();
    return nullptr;
}

HMENU TMainFormComponents::Menu(std::string_view name) const {
    for (auto& [n, m] : menus_)
        if (n == name) return m;
    return nullptr;
}

TLocalizableComponent* TMainFormComponents::Lookup(std::string_view name) const {
    if (TControl* c = Find(name)) return c;
    return Entry(name);
}

TLocalizableComponent* TMainFormComponents::Child(size_t i) {
    if (i < controls_.size()) return controls_[i].get();
    i -= controls_.size();
    return i < entries_.size() ? entries_[i].get() : nullptr;
}

// --- Drawing --------------------------------------------------------------------------------

void DrawToolButton(const DRAWITEMSTRUCT& item, const TControl& control, HFONT font, HFONT boldFont) {
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    const bool enabled = !(item.itemState & ODS_DISABLED);
    const bool pushed = (item.itemState & ODS_SELECTED) || control.Down();
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (control.Down()) {
        // A button that stays down shows a lighter face, as flat speed buttons do.
        RECT inner = r;
        InflateRect(&inner, -1, -1);
        HBRUSH light = CreateSolidBrush(RGB(232, 232, 240));
        FillRect(dc, &inner, light);
        DeleteObject(light);
    }
    DrawEdge(dc, &r, pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    RECT content = r;
    if (pushed) OffsetRect(&content, 1, 1);
    if (control.Def().glyph != TGlyph::None) {
        DrawGlyph(dc, content, control.Def().glyph, enabled);
    } else {
        const bool start = control.Name() == "sbtStart";
        HGDIOBJ old = SelectObject(dc, start ? boldFont : font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        DrawTextA(dc, control.Caption().c_str(), -1, &content, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old);
    }
    if (item.itemState & ODS_FOCUS) {
        RECT f = r;
        InflateRect(&f, -3, -3);
        DrawFocusRect(dc, &f);
    }
}

void DrawPaletteFrame(HDC dc, const RECT& client, int buttons) {
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    // Scroll-left, the colour buttons, scroll-right, then the two move buttons.
    const int size = client.bottom - client.top;
    int x = client.left;
    auto arrow = [&](bool right) {
        RECT b{x, client.top, x + 16, client.bottom};
        DrawEdge(dc, &b, BDR_RAISEDINNER, BF_RECT);
        Triangle(dc, x + 8, client.top + size / 2, right, GetSysColor(COLOR_GRAYTEXT));
        x += 17;
    };
    arrow(false);
    for (int i = 0; i < buttons; ++i) {
        RECT b{x, client.top, x + 25, client.top + 25};
        DrawEdge(dc, &b, EDGE_SUNKEN, BF_RECT);
        x += 25;
    }
    x += 1;
    arrow(true);
    x += 4;
    arrow(false);
    arrow(true);
}

void RegisterContainerClasses(HINSTANCE instance) {
    WNDCLASSA wc{};
    if (!GetClassInfoA(instance, kPanelClass, &wc)) {
        wc = {};
        wc.lpfnWndProc = ContainerProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        wc.hbrBackground = nullptr;
        wc.lpszClassName = kPanelClass;
        RegisterClassA(&wc);
    }
    if (!GetClassInfoA(instance, kPaintBoxClass, &wc)) {
        wc = {};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ContainerProc;
        wc.hInstance = instance;
        wc.hCursor = nullptr; // the form sets the tool's cursor
        wc.lpszClassName = kPaintBoxClass;
        RegisterClassA(&wc);
    }
}
