// The collection organizer as a window, driven through its named controls: texts in both
// languages, every action and its enabled state, the keys, the icons as pixels, the question and
// the error boxes, the Collections submenu, Copy and Paste between two organizers and against the
// strip's format, editing through the colour dialog, and a collection with pictures taken
// through cut, paste, merge and save and read back byte for byte.
#include "collections/win32/CollectionOrganizerForm.h"

#include <gtest/gtest.h>

#include <set>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>

#include "ScratchFolder.h"
#include "WindowDriver.h"
#include "collections/ColorClipboard.h"
#include "collections/ColorForms.h"
#include "engine/Stream.h"
#include "forms/win32/Text.h"
#include "localization/LanguageChoice.h"

namespace {

using I = TCollectionOrganizerId;

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcA(h, m, w, l);
}

// The main window's stand-in with the strip in it.
struct THostWithStrip {
    HWND hwnd = nullptr;
    TPalettePanel strip;
    THostWithStrip() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = "TOrganizerTestHost";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, wc.lpszClassName, "host", WS_POPUP | WS_VISIBLE, 20, 20, 900, 700, nullptr,
                               nullptr, wc.hInstance, nullptr);
        strip.Model().SetButtons(10);
        strip.Model().SetButtonWidth(25);
        strip.Model().SetButtonHeight(25);
        strip.Create(hwnd, "cmpPalette", 10, 10);
    }
    ~THostWithStrip() { DestroyWindow(hwnd); }
};

std::string LanguageDir() {
    return TINTGATE_LANGUAGE_DIR;
}
std::string ProgramDir() {
    return std::filesystem::path(LanguageDir()).parent_path().string();
}
// The screenshot run names its language; the texts checked are those of that file.
std::string LanguageFile() {
    const char* l = std::getenv("TINTGATE_SCREENSHOT_LANGUAGE");
    return l ? l : "English.ini";
}
bool Russian() {
    return LanguageFile() == "Russian.ini";
}
DWORD HoldMs() {
    const char* s = std::getenv("TINTGATE_SCREENSHOT_SECONDS");
    return s ? static_cast<DWORD>(std::atoi(s)) * 1000 : 0;
}

// A 24-bit bottom-up picture of w x h, every pixel `rgb`.
std::vector<uint8_t> SolidDib(int w, int h, COLORREF rgb) {
    const int stride = (w * 3 + 3) & ~3;
    std::vector<uint8_t> dib(40 + static_cast<size_t>(stride) * h, 0);
    BITMAPINFOHEADER bh{};
    bh.biSize = 40;
    bh.biWidth = w;
    bh.biHeight = h;
    bh.biPlanes = 1;
    bh.biBitCount = 24;
    std::memcpy(dib.data(), &bh, 40);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = dib.data() + 40 + y * stride + x * 3;
            p[0] = GetBValue(rgb);
            p[1] = GetGValue(rgb);
            p[2] = GetRValue(rgb);
        }
    return dib;
}

TPaletteColor Entry(uint8_t r, uint8_t g, uint8_t b, const std::string& comment,
                    std::vector<uint8_t> dib = {}) {
    TPaletteColor e = MakePaletteColor(TSpaceColor{kModeRGB, {r, g, b, 0}}, comment);
    e.DIB = std::move(dib);
    return e;
}

std::vector<TPaletteColor> Entries(const TPaletteList& list) {
    std::vector<TPaletteColor> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(*list[i]);
    return out;
}

std::vector<uint8_t> StreamBytes(const std::vector<TPaletteColor>& entries) {
    TPaletteList list;
    for (const TPaletteColor& e : entries)
        list.Add(std::make_unique<TPaletteColor>(e));
    TMemoryStream s;
    list.SaveToStream(s);
    return std::move(s.Bytes());
}

std::vector<uint8_t> FileBytes(const std::string& path) {
    return ReadWholeFile(path);
}

void EmptyTheClipboard(HWND owner) {
    ASSERT_TRUE(WaitFor([&] { return OpenClipboard(owner) != FALSE; }));
    EmptyClipboard();
    CloseClipboard();
}

struct TFind {
    const char* name;
    HWND found;
};
BOOL CALLBACK FindNamed(HWND h, LPARAM lp) {
    auto* t = reinterpret_cast<TFind*>(lp);
    if (IsWindowVisible(h) && NameOf(h) == t->name) {
        t->found = h;
        return FALSE;
    }
    return TRUE;
}

// The thread's first visible window of that name.
HWND ThreadWindowNamed(const char* name) {
    TFind t{name, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindNamed, reinterpret_cast<LPARAM>(&t));
    return t.found;
}

HWND Named(HWND root, const std::string& name) {
    for (const auto& [n, h] : NamedDescendants(root))
        if (n == name) return h;
    return nullptr;
}

struct TOrganizerTest : testing::Test {
    TScratchFolder folder;
    THostWithStrip host;
    TGXLocalizer localizer{ProgramDir()};
    std::deque<std::optional<std::string>> openPaths, savePaths; // what the dialogs will answer
    int opened = 0, saved = 0;
    struct TBox {
        std::string text, caption;
        UINT style;
    };
    std::vector<TBox> boxes;
    int answer = IDNO;

    void SetUp() override {
        const std::string file = LanguageDir() + "\\" + LanguageFile();
        std::string name;
        ASSERT_TRUE(LoadLanguageFile(file, Language(), XLanguage(ProgramDir()), name));
        localizer.SetLanguage(Russian() ? 1049 : 1033);
        EmptyTheClipboard(host.hwnd);
    }
    void Fill(const std::vector<TPaletteColor>& entries) {
        host.strip.Model().List().Clear();
        for (const TPaletteColor& e : entries)
            host.strip.Model().List().Add(std::make_unique<TPaletteColor>(e));
        host.strip.Apply(host.strip.Model().Reset());
        host.strip.Model().Modified = false;
    }
    // As the main window opens it.
    std::unique_ptr<TCollectionOrganizerForm> Open(const std::string& currentFile = {}) {
        auto form = std::make_unique<TCollectionOrganizerForm>(host.hwnd, &localizer);
        XLanguage(ProgramDir()).TranslateTree(*form, "Common");
        form->AttachStrip(host.strip);
        form->SetDialogs({[this](HWND, const std::filesystem::path& start) {
                              EXPECT_EQ(start, std::filesystem::path(folder.Folder() + "\\"));
                              ++opened;
                              auto p = openPaths.empty() ? std::nullopt : openPaths.front();
                              if (!openPaths.empty()) openPaths.pop_front();
                              return p ? std::optional<std::filesystem::path>(*p) : std::nullopt;
                          },
                          [this](HWND, const std::filesystem::path&) {
                              ++saved;
                              auto p = savePaths.empty() ? std::nullopt : savePaths.front();
                              if (!savePaths.empty()) savePaths.pop_front();
                              return p ? std::optional<std::filesystem::path>(*p) : std::nullopt;
                          }});
        form->SetCollectionsFolder(folder.Folder());
        form->SetCurrentFile(currentFile);
        form->ShowMessage = [this](const std::string& text, const char* caption, UINT style) {
            boxes.push_back({text, caption, style});
            return answer;
        };
        return form;
    }
    std::string Write(const std::string& name, const std::vector<TPaletteColor>& entries) {
        const std::string path = folder.File(name);
        TFileStream out(path, TFileStream::Mode::Create);
        const std::vector<uint8_t> bytes = StreamBytes(entries);
        out.Write(bytes.data(), bytes.size());
        out.Close();
        return path;
    }
    // "Common" text of the chosen language file.
    static std::string Common(int key) {
        char text[512] = {};
        GetPrivateProfileStringA("Common", std::to_string(key).c_str(), "", text, sizeof text,
                                 (LanguageDir() + "\\" + LanguageFile()).c_str());
        return text;
    }
    static std::string CaptionOf(int key) {
        const std::string v = Common(key);
        return v.substr(0, v.find('|'));
    }
    static std::string HintOf(int key) {
        const std::string v = Common(key);
        return v.find('|') == std::string::npos ? std::string() : v.substr(v.find('|') + 1);
    }
    static std::string MenuText(HMENU menu, UINT id) {
        char text[256] = {};
        GetMenuStringA(menu, id, text, sizeof text, MF_BYCOMMAND);
        return text;
    }
    static bool Enabled(TCollectionOrganizerForm& f, I id) { return f.EnabledAt(RowIndex(id)); }
};

} // namespace

TEST_F(TOrganizerTest, TextsFromTheLanguageFileThroughNamedControls) {
    Fill({Entry(10, 20, 30, "one"), Entry(40, 50, 60, "two\r\nlines"), Entry(1, 1, 1, "")});
    auto form = Open(folder.File("Greens.col"));
    EXPECT_EQ(NameOf(form->Handle()), kCollectionOrganizerName);
    EXPECT_EQ(TextOf(form->Handle()), "Greens - " + Common(600));
    EXPECT_TRUE(GetWindowLongA(form->Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(GetWindowLongA(form->Handle(), GWL_STYLE) & WS_THICKFRAME);
    // Centred on the main window.
    RECT owner, self;
    GetWindowRect(host.hwnd, &owner);
    GetWindowRect(form->Handle(), &self);
    EXPECT_NEAR((self.left + self.right) / 2, (owner.left + owner.right) / 2, 1);
    EXPECT_NEAR((self.top + self.bottom) / 2, (owner.top + owner.bottom) / 2, 1);

    // Every windowed row is a named window; the tool buttons carry the Tags' captions and hints.
    for (const TComponentRow& row : CollectionOrganizerRows())
        if (row.Windowed()) {
            EXPECT_EQ(Named(form->Handle(), row.name), form->ControlAt(row.id)) << row.name;
        }
    const struct {
        I id;
        int tag;
    } buttons[] = {{I::OpenToolButton, 2001},  {I::SaveToolButton, 2002}, {I::ShowImagesToolButton, 2003},
                   {I::CutToolButton, 2004},   {I::CopyToolButton, 2005}, {I::PasteToolButton, 2006},
                   {I::DeleteToolButton, 2007}};
    for (const auto& b : buttons) {
        EXPECT_EQ(TextOf(form->Control(b.id)), CaptionOf(b.tag)) << b.tag;
        EXPECT_EQ(form->Component(b.id).Hint(), HintOf(b.tag)) << b.tag;
    }
    // Menu entries: the Tags come after the localizer's keys and win.
    EXPECT_EQ(MenuText(form->Menu(I::SavePopupMenu), form->Component(I::SaveAsMenuItem).CommandId()),
              CaptionOf(2020));
    EXPECT_EQ(MenuText(form->Menu(I::OpenPopupMenu), form->Component(I::PasteFromMenuItem).CommandId()),
              CaptionOf(2019));
    EXPECT_EQ(MenuText(form->Menu(I::ColorPopupMenu), form->Component(I::CopyToAction).CommandId()),
              CaptionOf(2013));
    EXPECT_EQ(form->Component(I::CollectionsMenuItem).Caption(), CaptionOf(2018));

    // The icons: one per entry, the comment as caption.
    ASSERT_EQ(form->ItemCount(), 3);
    EXPECT_EQ(form->ItemCaption(0), "one");
    EXPECT_EQ(form->ItemCaption(1), "two  lines");
    EXPECT_EQ(form->ItemCaption(2), "");
    // One icon each, made as they are asked for.
    EXPECT_EQ((std::set<int>{form->IconOf(0), form->IconOf(1), form->IconOf(2)}).size(), 3u);
    EXPECT_EQ(ImageList_GetImageCount(form->Images()), 3);
    EXPECT_EQ(form->IconOf(3), -1);

    // Without Tags (another language file without them) the localizer's own keys stand.
    TCollectionOrganizerForm bare(host.hwnd, &localizer);
    EXPECT_EQ(form->Component(I::SaveAsAction).Caption(), CaptionOf(2010));
    std::string saveAs;
    ASSERT_TRUE(localizer.FindStrings("Common")->Find(16, saveAs));
    EXPECT_EQ(bare.Component(I::SaveAsAction).Caption(), saveAs + "...");
    std::string cutHint;
    ASSERT_TRUE(localizer.FindStrings("Common")->Find(27, cutHint));
    EXPECT_EQ(bare.Component(I::CutToolButton).Hint(), cutHint);
    EXPECT_EQ(TextOf(bare.Handle()), Common(600));
    // Add takes its texts from the messages.
    EXPECT_EQ(TextOf(form->Control(I::AddToolButton)), Language().GetSectionMessage("Messages", 41));
    EXPECT_EQ(form->Component(I::AddToolButton).Hint(), Language().GetSectionMessage("Messages", 99));

    // Registered with the form localizer: another language renews the caption at once, and the
    // window leaves the localizer when it goes.
    const size_t listeners = localizer.ListenerCount();
    localizer.SetLanguage(Russian() ? 1033 : 1049);
    EXPECT_NE(TextOf(form->Handle()), "Greens - " + Common(600));
    EXPECT_EQ(TextOf(form->Handle()).substr(0, 9), "Greens - ");
    form.reset();
    EXPECT_EQ(localizer.ListenerCount(), listeners - 1);
}

TEST_F(TOrganizerTest, ActionsEnabledBySelectionStripAndClipboard) {
    Fill({Entry(10, 20, 30, "one"), Entry(40, 50, 60, "two")});
    auto form = Open();
    const I selection[] = {I::ShowImagesToolButton, I::EditAction,  I::CopyToMenuItem, I::CopyToAction,
                           I::CutToolButton,        I::CutAction,   I::CopyToolButton, I::CopyAction,
                           I::DeleteToolButton,     I::DeleteAction};
    form->Select({});
    for (I id : selection)
        EXPECT_FALSE(Enabled(*form, id)) << CollectionOrganizerRows()[RowIndex(id)].name;
    for (I id : {I::SaveToolButton, I::SaveAction, I::SaveAsAction, I::SaveAsMenuItem, I::OpenToolButton})
        EXPECT_TRUE(Enabled(*form, id)) << CollectionOrganizerRows()[RowIndex(id)].name;
    EXPECT_FALSE(Enabled(*form, I::PasteToolButton));
    EXPECT_FALSE(Enabled(*form, I::PasteAction));

    form->Select({1});
    for (I id : selection)
        EXPECT_TRUE(Enabled(*form, id)) << CollectionOrganizerRows()[RowIndex(id)].name;
    // The strip's format alone does not enable Paste.
    const auto putStripFormat = [&] {
        ASSERT_TRUE(OpenClipboard(host.hwnd));
        EmptyClipboard();
        const std::vector<uint8_t> qz = EncodeQZColors(Entry(1, 2, 3, "qz"));
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, qz.size());
        std::memcpy(GlobalLock(h), qz.data(), qz.size());
        GlobalUnlock(h);
        SetClipboardData(RegisterClipboardFormatA(kQZClipboardFormat), h);
        CloseClipboard();
    };
    putStripFormat();
    form->UpdateActions();
    EXPECT_FALSE(Enabled(*form, I::PasteToolButton));
    // Copy puts the organizer's format there beside the strip's: Paste follows.
    SendMessageA(form->Control(I::CopyToolButton), BM_CLICK, 0, 0);
    form->UpdateActions();
    EXPECT_TRUE(IsClipboardFormatAvailable(ChromiraClipboardFormat()));
    EXPECT_TRUE(IsClipboardFormatAvailable(RegisterClipboardFormatA(kQZClipboardFormat)));
    EXPECT_TRUE(Enabled(*form, I::PasteToolButton));
    EXPECT_TRUE(Enabled(*form, I::PasteAction));
    putStripFormat();
    form->UpdateActions();
    EXPECT_FALSE(Enabled(*form, I::PasteToolButton));
    form->PasteActionExecute();
    EXPECT_EQ(host.strip.Model().Count(), 2);
}

TEST_F(TOrganizerTest, CopyAndPasteBetweenTwoOrganizersCarryPictures) {
    const std::vector<TPaletteColor> colours{Entry(200, 0, 0, "red", SolidDib(5, 3, RGB(9, 8, 7))),
                                             Entry(0, 200, 0, "green"), Entry(0, 0, 200, "blue")};
    Fill(colours);
    auto first = Open();
    first->Select({0, 2});
    first->CopyActionExecute();

    THostWithStrip other;
    auto second = std::make_unique<TCollectionOrganizerForm>(other.hwnd, &localizer);
    std::vector<std::string> secondBoxes;
    second->ShowMessage = [&](const std::string& text, const char*, UINT style) {
        secondBoxes.push_back(text);
        EXPECT_EQ(style & MB_ICONMASK, UINT(MB_ICONERROR));
        return IDOK;
    };
    second->AttachStrip(other.strip);
    second->UpdateActions();
    ASSERT_TRUE(Enabled(*second, I::PasteAction));
    SendMessageA(second->Control(I::PasteToolButton), BM_CLICK, 0, 0);
    ASSERT_EQ(other.strip.Model().Count(), 2);
    EXPECT_EQ(*other.strip.Model().List()[0], colours[0]);
    EXPECT_EQ(*other.strip.Model().List()[1], colours[2]);
    EXPECT_TRUE(other.strip.Model().Modified);
    EXPECT_EQ(second->ItemCount(), 2);

    EXPECT_TRUE(secondBoxes.empty());

    // Malformed data under the format pastes nothing, and says so.
    ASSERT_TRUE(OpenClipboard(host.hwnd));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 3);
    std::memcpy(GlobalLock(h), "\x25\x06X", 3);
    GlobalUnlock(h);
    SetClipboardData(ChromiraClipboardFormat(), h);
    CloseClipboard();
    second->PasteActionExecute();
    EXPECT_EQ(other.strip.Model().Count(), 2);
    ASSERT_EQ(secondBoxes.size(), 1u);
    EXPECT_EQ(secondBoxes[0], Common(kKeyPasteRefused));
    EXPECT_NE(secondBoxes[0].find(Russian() ? "\xE2\xF1\xF2\xE0\xE2\xE8\xF2\xFC" : "cannot be pasted"),
              std::string::npos);
}

TEST_F(TOrganizerTest, IconsArePicturesCentredOnWhiteOrTheColour) {
    host.strip.Apply(host.strip.Model().SetDrawPictures(true));
    Fill({Entry(10, 120, 230, "plain"), Entry(1, 2, 3, "pic", SolidDib(8, 6, RGB(250, 0, 0)))});
    auto form = Open();
    TWindowDC screen(nullptr);
    const auto pixel = [&](int image, int x, int y) {
        HDC dc = CreateCompatibleDC(screen.Get());
        HBITMAP bmp = CreateCompatibleBitmap(screen.Get(), 32, 32);
        HGDIOBJ old = SelectObject(dc, bmp);
        RECT r{0, 0, 32, 32};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ImageList_Draw(form->Images(), form->IconOf(image), dc, 0, 0, ILD_NORMAL);
        const COLORREF c = GetPixel(dc, x, y);
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
        return c;
    };
    EXPECT_EQ(pixel(0, 16, 16), RGB(10, 120, 230));
    EXPECT_EQ(pixel(0, 0, 0), RGB(10, 120, 230)); // the mask hides nothing
    EXPECT_EQ(pixel(1, 16, 16), RGB(250, 0, 0));
    EXPECT_EQ(pixel(1, 2, 2), RGB(255, 255, 255));
    EXPECT_EQ(pixel(1, 12, 13), RGB(250, 0, 0)); // (32 - 8) / 2 = 12, (32 - 6) / 2 = 13
    EXPECT_EQ(pixel(1, 11, 13), RGB(255, 255, 255));
    // Pictures off: the entry's colour.
    host.strip.Apply(host.strip.Model().SetDrawPictures(false));
    form->Select({1});
    form->DeleteActionExecute();
    EXPECT_EQ(form->SelectedIndices(), std::vector<int>{0}); // the last one, the list being shorter
}

TEST_F(TOrganizerTest, DeleteOneAndAllLeavesNothingSelectedAndAnEmptyStrip) {
    Fill({Entry(1, 1, 1, "a"), Entry(2, 2, 2, "b"), Entry(3, 3, 3, "c"), Entry(4, 4, 4, "d")});
    auto form = Open();
    form->Select({1});
    SendMessageA(form->Control(I::DeleteToolButton), BM_CLICK, 0, 0);
    EXPECT_EQ(form->ItemCount(), 3);
    EXPECT_EQ(form->ItemCaption(1), "c");
    EXPECT_EQ(form->SelectedIndices(), std::vector<int>{1}); // the remembered place
    EXPECT_TRUE(host.strip.Model().Modified);
    form->Select({0, 1, 2});
    form->DeleteActionExecute();
    EXPECT_EQ(form->ItemCount(), 0);
    EXPECT_TRUE(form->SelectedIndices().empty());
    EXPECT_TRUE(host.strip.Model().IsEmpty());
    EXPECT_EQ(host.strip.Model().PressedButton(), -1);
    form->UpdateActions();
    EXPECT_FALSE(Enabled(*form, I::DeleteToolButton));
    EXPECT_FALSE(Enabled(*form, I::ShowImagesToolButton));
}

TEST_F(TOrganizerTest, CaptionFollowsTheFileInsideAndOutsideTheFolder) {
    Fill({Entry(1, 1, 1, "a")});
    const std::string def = Write("default.col", {Entry(5, 5, 5, "five")});
    const std::string other = Write("Skin.col", {Entry(6, 6, 6, "six")});
    TScratchFolder outside;
    const std::string away = outside.File("Away.col");
    std::filesystem::copy_file(other, away);
    auto form = Open(def);
    EXPECT_EQ(TextOf(form->Handle()), Common(600));
    openPaths = {"Skin.col", away};
    form->OpenActionExecute();
    EXPECT_EQ(TextOf(form->Handle()), "Skin - " + Common(600));
    EXPECT_EQ(form->ItemCaption(0), "six");
    form->OpenActionExecute();
    EXPECT_EQ(TextOf(form->Handle()), away.substr(0, away.size() - 4) + " - " + Common(600));
    EXPECT_EQ(form->CurrentFile(), away);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TOrganizerTest, AModifiedCollectionIsAskedAboutAndYesSavesIt) {
    const std::string mine = Write("Mine.col", {Entry(1, 1, 1, "a")});
    const std::string next = Write("Next.col", {Entry(2, 2, 2, "b")});
    Fill({Entry(1, 1, 1, "a")});
    auto form = Open(mine);
    form->Select({0});
    form->DeleteActionExecute();
    ASSERT_TRUE(host.strip.Model().Modified);

    // No: nothing saved, the other file opens.
    answer = IDNO;
    openPaths = {next};
    form->OpenActionExecute();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Common(602));
    EXPECT_EQ(boxes[0].caption, "Chromira Plugin");
    EXPECT_EQ(boxes[0].style & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(boxes[0].style & MB_ICONMASK, static_cast<UINT>(MB_ICONQUESTION));
    EXPECT_EQ(StreamBytes({Entry(1, 1, 1, "a")}), FileBytes(mine));
    EXPECT_EQ(form->ItemCaption(0), "b");

    // Yes: saved to the current file first, then the submenu's file opens.
    form->Select({0});
    form->DeleteActionExecute();
    answer = IDYES;
    form->RebuildCollectionsMenu();
    ASSERT_EQ(form->CollectionFiles().size(), 2u);
    form->CollectionFileClick(0); // "Mine"
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(StreamBytes({}), FileBytes(next));
    EXPECT_EQ(form->CurrentFile(), mine);
    EXPECT_EQ(form->ItemCaption(0), "a");

    // Yes without a file and the name refused: the changes stay, nothing opens.
    form->SetCurrentFile("");
    form->Select({0});
    form->DeleteActionExecute();
    savePaths = {std::nullopt};
    openPaths = {next};
    const int opens = opened;
    form->OpenActionExecute();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(opened, opens);
    EXPECT_TRUE(host.strip.Model().IsEmpty());
    EXPECT_TRUE(host.strip.Model().Modified);
}

TEST_F(TOrganizerTest, CollectionsSubmenuFromTheFolderAndGoneFilesIgnored) {
    Fill({Entry(1, 1, 1, "a")});
    auto form = Open();
    HMENU popup = form->Menu(I::OpenPopupMenu);
    form->RebuildCollectionsMenu();
    EXPECT_FALSE(form->CollectionsSubmenu()); // nothing to show: no submenu
    EXPECT_EQ(GetMenuItemCount(popup), 1);

    Write("Zeta.col", {Entry(7, 7, 7, "z")});
    const std::string alpha = Write("alpha.col", {Entry(8, 8, 8, "al")});
    Write("notes.txt", {});
    form->RebuildCollectionsMenu();
    ASSERT_TRUE(form->CollectionsSubmenu());
    EXPECT_EQ(GetMenuItemCount(popup), 2);
    EXPECT_EQ(GetSubMenu(popup, 0), form->CollectionsSubmenu());
    char caption[64] = {};
    GetMenuStringA(popup, 0, caption, sizeof caption, MF_BYPOSITION);
    EXPECT_EQ(std::string(caption), CaptionOf(2018));
    ASSERT_EQ(GetMenuItemCount(form->CollectionsSubmenu()), 2);
    GetMenuStringA(form->CollectionsSubmenu(), 0, caption, sizeof caption, MF_BYPOSITION);
    EXPECT_EQ(std::string(caption), "alpha");
    EXPECT_EQ(form->CollectionFiles()[0].hint, alpha);
    GetMenuStringA(form->CollectionsSubmenu(), 1, caption, sizeof caption, MF_BYPOSITION);
    EXPECT_EQ(std::string(caption), "Zeta");
    // Rebuilt, not added to.
    form->RebuildCollectionsMenu();
    EXPECT_EQ(GetMenuItemCount(popup), 2);

    // Chosen through the menu's command; a file gone meanwhile is passed over without a word.
    std::filesystem::remove(folder.File("Zeta.col"));
    SendMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(GetMenuItemID(form->CollectionsSubmenu(), 1), 0), 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(form->ItemCaption(0), "a");
    SendMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(GetMenuItemID(form->CollectionsSubmenu(), 0), 0), 0);
    EXPECT_EQ(form->ItemCaption(0), "al");
    EXPECT_EQ(form->CurrentFile(), alpha);
}

// Names outside the system's code page are listed whole, in name order with letter case ignored
// (Cyrillic too), and open.
TEST_F(TOrganizerTest, CollectionsSubmenuKeepsNamesOutsideTheSystemsCodePage) {
    Fill({Entry(1, 1, 1, "a")});
    const std::filesystem::path folderPath = std::filesystem::path(SystemText(folder.Folder()));
    const std::vector<std::pair<std::wstring, uint8_t>> files = {
        {L"\u0417\u0430\u043A\u0430\u0442 \u0443 \u043C\u043E\u0440\u044F", 30}, // "Закат у моря"
        {L"\u0431\u0435\u043B\u044B\u0439", 20},                                 // "белый"
        {L"Mine", 10}};
    for (const auto& [name, value] : files) {
        const std::vector<uint8_t> bytes =
            StreamBytes({Entry(value, value, value, "c" + std::to_string(value))});
        std::ofstream(folderPath / (name + L".col"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    auto form = Open();
    form->RebuildCollectionsMenu();
    ASSERT_TRUE(form->CollectionsSubmenu());
    std::vector<std::wstring> shown;
    for (int i = 0; i < GetMenuItemCount(form->CollectionsSubmenu()); ++i) {
        wchar_t caption[64] = {};
        GetMenuStringW(form->CollectionsSubmenu(), static_cast<UINT>(i), caption, 64, MF_BYPOSITION);
        shown.push_back(caption);
    }
    EXPECT_EQ(shown, (std::vector<std::wstring>{files[2].first, files[1].first, files[0].first}));
    ASSERT_EQ(form->CollectionFiles().size(), 3u);
    EXPECT_EQ(form->CollectionFiles()[2].hint.native(), (folderPath / (files[0].first + L".col")).native());
    SendMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(GetMenuItemID(form->CollectionsSubmenu(), 2), 0), 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(form->ItemCaption(0), "c30");
    EXPECT_EQ(form->CurrentFile().native(), (folderPath / (files[0].first + L".col")).native());
}

TEST_F(TOrganizerTest, AFailedOpenShowsTheErrorAndSaveThenAsksForAName) {
    Fill({Entry(1, 1, 1, "a"), Entry(2, 2, 2, "b")});
    const std::string mine = Write("Mine.col", {Entry(1, 1, 1, "a"), Entry(2, 2, 2, "b")});
    std::vector<uint8_t> bad = StreamBytes({Entry(3, 3, 3, "c")});
    bad[8] = 9; // version
    const std::string badPath = folder.File("Bad.col");
    {
        TFileStream out(badPath, TFileStream::Mode::Create);
        out.Write(bad.data(), bad.size());
        out.Close();
    }
    auto form = Open(mine);
    openPaths = {badPath};
    form->OpenActionExecute();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Common(604));
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].style & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    EXPECT_TRUE(form->CurrentFile().empty());
    EXPECT_EQ(TextOf(form->Handle()), Common(600));
    EXPECT_EQ(form->ItemCount(), 2); // the colours were not given up
    EXPECT_EQ(FileBytes(badPath), bad);

    const std::string named = folder.File("Named.col");
    savePaths = {named};
    SendMessageA(form->Control(I::SaveToolButton), BM_CLICK, 0, 0);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(form->CurrentFile(), named);
    EXPECT_EQ(FileBytes(named), FileBytes(mine));

    // A write that fails: its message, the file name stays.
    savePaths = {folder.File("no\\such\\folder\\x.col")};
    form->SaveAsActionExecute();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, Common(606));
    EXPECT_EQ(boxes[1].caption, "Error");
    EXPECT_EQ(form->CurrentFile(), named);
}

TEST_F(TOrganizerTest, CopyToWritesTheSelectionAndPasteFromMerges) {
    const std::vector<TPaletteColor> five{Entry(1, 1, 1, "a"),
                                          Entry(2, 2, 2, "b", SolidDib(3, 3, RGB(1, 2, 3))),
                                          Entry(3, 3, 3, "c"), Entry(4, 4, 4, "d"), Entry(5, 5, 5, "e")};
    Fill(five);
    const std::string mine = Write("Mine.col", five);
    auto form = Open(mine);
    form->Select({1, 3});
    const std::string two = folder.File("Two.col");
    savePaths = {two};
    form->CopyToActionExecute();
    EXPECT_EQ(FileBytes(two), StreamBytes({five[1], five[3]}));
    EXPECT_EQ(Entries(host.strip.Model().List()), five);
    EXPECT_FALSE(host.strip.Model().Modified);
    EXPECT_EQ(form->CurrentFile(), mine);
    EXPECT_EQ(TextOf(form->Handle()), "Mine - " + Common(600));

    openPaths = {two};
    const size_t asked = boxes.size();
    host.strip.Model().Modified = false;
    form->PasteFromActionExecute();
    EXPECT_EQ(boxes.size(), asked); // no question
    std::vector<TPaletteColor> seven = five;
    seven.push_back(five[1]);
    seven.push_back(five[3]);
    EXPECT_EQ(Entries(host.strip.Model().List()), seven);
    EXPECT_TRUE(host.strip.Model().Modified);
    EXPECT_EQ(form->ItemCount(), 7);
    EXPECT_EQ(form->CurrentFile(), mine);
    EXPECT_EQ(TextOf(form->Handle()), "Mine - " + Common(600));
}

TEST_F(TOrganizerTest, CutPasteMergeSaveAndBackByteForByte) {
    const std::vector<TPaletteColor> start{Entry(10, 0, 0, "red", SolidDib(4, 4, RGB(200, 10, 10))),
                                           Entry(0, 10, 0, "green", SolidDib(7, 2, RGB(10, 200, 10))),
                                           Entry(0, 0, 10, "blue")};
    const std::vector<TPaletteColor> extra{Entry(50, 50, 50, "grey", SolidDib(2, 9, RGB(90, 90, 90)))};
    Fill(start);
    const std::string merge = Write("Extra.col", extra);
    auto form = Open();
    form->Select({0});
    SendMessageA(form->Control(I::CutToolButton), BM_CLICK, 0, 0); // red away
    form->Select({1});
    SendMessageA(form->Control(I::PasteToolButton), BM_CLICK, 0, 0); // red at the end
    openPaths = {merge};
    form->PasteFromActionExecute(); // grey after it
    const std::string out = folder.File("Result.col");
    savePaths = {out};
    form->SaveActionExecute(); // no file yet: Save As
    const std::vector<TPaletteColor> expected{start[1], start[2], start[0], extra[0]};
    EXPECT_EQ(FileBytes(out), StreamBytes(expected));
    EXPECT_FALSE(host.strip.Model().Modified);

    // Read back by another organizer and saved again: the same bytes.
    THostWithStrip other;
    auto second = std::make_unique<TCollectionOrganizerForm>(other.hwnd, &localizer);
    second->AttachStrip(other.strip);
    second->SetCollectionsFolder(folder.Folder());
    second->SetDialogs(
        {[&](HWND, const std::filesystem::path&) { return std::optional<std::filesystem::path>(out); },
         [&](HWND, const std::filesystem::path&) {
             return std::optional<std::filesystem::path>(folder.File("Again.col"));
         }});
    second->OpenActionExecute();
    EXPECT_EQ(Entries(other.strip.Model().List()), expected);
    second->SaveAsActionExecute();
    EXPECT_EQ(FileBytes(folder.File("Again.col")), FileBytes(out));
}

TEST_F(TOrganizerTest, KeysAndEditAndAddThroughTheColourDialog) {
    std::vector<uint8_t> picture = SolidDib(6, 6, RGB(1, 2, 3));
    TPaletteColor pictured = Entry(10, 20, 30, "old", picture);
    pictured.Reserved1 = 5;
    Fill({pictured, Entry(40, 50, 60, "two")});
    auto form = Open();
    HWND list = form->Control(I::ColorListView);
    const auto press = [&](WPARAM key, bool ctrl) {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_CONTROL] = ctrl ? 0x80 : 0;
        SetKeyboardState(keys);
        PostMessageA(list, WM_KEYDOWN, key, 0);
    };
    bool dialogSeen = false;
    int step = 0;
    TScript script([&] {
        switch (step++) {
        case 0:
            form->Select({});
            press('C', true); // nothing selected: Copy is disabled
            return false;
        case 1:
            EXPECT_FALSE(IsClipboardFormatAvailable(ChromiraClipboardFormat()));
            form->Select({1});
            press('C', true);
            return false;
        case 2:
            EXPECT_TRUE(IsClipboardFormatAvailable(ChromiraClipboardFormat()));
            press('V', false); // without Ctrl: nothing
            return false;
        case 3:
            EXPECT_EQ(form->ItemCount(), 2);
            press('V', true);
            return false;
        case 4:
            EXPECT_EQ(form->ItemCount(), 3);
            EXPECT_EQ(form->ItemCaption(2), "two");
            form->Select({2});
            press('X', true);
            return false;
        case 5:
            EXPECT_EQ(form->ItemCount(), 2);
            form->Select({1});
            press(VK_DELETE, false);
            return false;
        case 6:
            EXPECT_EQ(form->ItemCount(), 1);
            form->Select({0});
            press(VK_RETURN, false); // Edit: the colour dialog's loop runs this script on
            return false;
        case 7: {
            HWND dialog = ThreadWindowNamed(kColorFormName);
            if (!dialog) {
                --step; // not up yet
                return false;
            }
            dialogSeen = true;
            EXPECT_EQ(TextOf(Named(dialog, "Memo")), "old");
            SetWindowTextA(Named(dialog, "Memo"), "new name");
            SetWindowTextA(Named(dialog, "edtComp0"), "99");
            SendMessageA(Named(dialog, "btOk"), BM_CLICK, 0, 0);
            return false;
        }
        case 8:
            if (ThreadWindowNamed(kColorFormName)) {
                --step;
                return false;
            }
            EXPECT_EQ(form->ItemCaption(0), "new name");
            press(VK_INSERT, false); // Add, from the selected colour
            return false;
        case 9: {
            HWND dialog = ThreadWindowNamed(kColorFormName);
            if (!dialog) {
                --step;
                return false;
            }
            EXPECT_EQ(TextOf(Named(dialog, "Memo")), "");
            EXPECT_EQ(TextOf(Named(dialog, "edtComp0")), "99");
            SetWindowTextA(Named(dialog, "Memo"), "added");
            SendMessageA(Named(dialog, "btOk"), BM_CLICK, 0, 0);
            return false;
        }
        case 10:
            if (ThreadWindowNamed(kColorFormName)) {
                --step;
                return false;
            }
            form->EndModal(TModalResult::Ok);
            return true;
        default:
            return true;
        }
    });
    form->ShowModal();
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    ASSERT_TRUE(dialogSeen);
    const TPaletteColor& edited = *host.strip.Model().List()[0];
    EXPECT_EQ(edited.Comment, "new name");
    EXPECT_EQ(edited.Color & 0xFF, 99u);
    EXPECT_EQ(edited.DIB, picture);
    EXPECT_EQ(edited.Reserved1, 5u);
    EXPECT_TRUE(host.strip.Model().Modified);
    ASSERT_EQ(form->ItemCount(), 2);
    EXPECT_EQ(form->ItemCaption(1), "added");
    EXPECT_EQ(form->SelectedIndices(), std::vector<int>{1});
    EXPECT_EQ(host.strip.Model().PressedButton(), 1);
    EXPECT_TRUE(host.strip.Model().List()[1]->DIB.empty());
}

TEST_F(TOrganizerTest, ShownModallyOverItsOwnerAndClosedWithEscape) {
    host.strip.Apply(host.strip.Model().SetDrawPictures(true));
    const COLORREF tints[] = {RGB(200, 40, 40), RGB(40, 160, 60), RGB(50, 70, 200), RGB(230, 200, 60)};
    std::vector<TPaletteColor> colours;
    for (int i = 0; i < 12; ++i) {
        const COLORREF c = tints[i % 4];
        colours.push_back(
            Entry(GetRValue(c), GetGValue(c), GetBValue(c),
                  Russian() ? "\xD6\xE2\xE5\xF2 " + std::to_string(i + 1) : "Colour " + std::to_string(i + 1),
                  i % 3 == 1 ? SolidDib(20, 14, RGB(255 - GetRValue(c), 90, GetBValue(c)))
                             : std::vector<uint8_t>{}));
    }
    Fill(colours);
    Write("Greens.col", {});
    auto form = Open(folder.File("Greens.col"));
    form->Select({4});
    bool checked = false;
    DWORD since = 0;
    TScript script([&] {
        if (!IsWindowVisible(form->Handle())) return false;
        if (!checked) {
            checked = true;
            EXPECT_FALSE(IsWindowEnabled(host.hwnd)); // the owner waits
            RECT item;
            ListView_GetItemRect(form->Control(I::ColorListView), 11, &item, LVIR_BOUNDS);
            RECT client;
            GetClientRect(form->Control(I::ColorListView), &client);
            EXPECT_GT(item.right, item.left);
            EXPECT_LE(item.right, client.right); // the icons wrap inside the list
            since = GetTickCount();
            // Its popup menu held open for the picture.
            if (HoldMs()) form->Select({4, 5});
        }
        if (GetTickCount() - since < HoldMs()) return false;
        SendMessageA(form->Handle(), WM_COMMAND, IDCANCEL, 0); // Escape, as the dialog manager sends it
        return true;
    });
    EXPECT_EQ(form->ShowModal(), TModalResult::Cancel);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(IsWindowEnabled(host.hwnd));
    EXPECT_FALSE(IsWindowVisible(form->Handle()));
}
