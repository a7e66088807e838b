// The palette strip in the main window: the collection it shows at start-up, a colour picked on it
// becoming the target of a drawn colour region and of Start, the commands that change the
// collection, the modified collection at exit, and Copy and Paste between two windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <thread>

#include "ColorcliRun.h"
#include "MainWindowTest.h"
#include "StepRun.h"
#include "WindowDriver.h"
#include "WorkspaceFixtures.h"
#include "collections/ColorClipboard.h"
#include "collections/PaletteList.h"
#include "engine/Stream.h"
#include "workspace/win32/MainForm.h"

namespace {

using I = TMainId;

TPaletteColor Entry(uint8_t r, uint8_t g, uint8_t b, const std::string& comment) {
    TPaletteColor e;
    e.Color = r | (g << 8) | (b << 16);
    e.Comment = comment;
    return e;
}

void MouseTo(HWND box, int x, int y) {
    POINT p{x, y};
    ClientToScreen(box, &p);
    MouseAt(p.x, p.y);
}

struct TPaletteWindowTest : TMainWindowTest {
    void SetUp() override {
        CopyLanguageFiles({"English.ini", "Russian.ini"});
        WriteImage();
        // For screenshots the language can be chosen (the texts checked are the English ones).
        const char* language = std::getenv("TINTGATE_SCREENSHOT_LANGUAGE");
        UseLanguage(language ? language : "English.ini");
        StoreEarlierRun();
    }
    // A collection file of the given entries, named in the registry.
    std::string UseCollection(const std::string& name, const std::vector<TPaletteColor>& entries) {
        TPaletteList list;
        for (const TPaletteColor& e : entries)
            list.Add(std::make_unique<TPaletteColor>(e));
        const std::string path = folder.File(name);
        TFileStream f(path, TFileStream::Mode::Create);
        EXPECT_TRUE(SaveCollectionWithTrailer(f, list));
        registry.WriteString(kPluginRegistryKey, "PaletteFileName", path);
        return path;
    }
    static std::string Text(TMainForm& form, I id) { return TextOf(form.Control(id)); }
    static void Reload(const std::string& path, TPaletteList& list) {
        TFileStream f(path, TFileStream::Mode::Read);
        EXPECT_TRUE(LoadCollectionWithTrailer(f, list));
    }
};

// Whether a label's text fits its client area, laid out as a static control lays it out: one
// line when it ends with an ellipsis, else wrapped at words and inside long ones.
bool ShowsWhole(HWND label) {
    RECT client;
    GetClientRect(label, &client);
    wchar_t text[256] = {};
    GetWindowTextW(label, text, 256);
    const LONG style = GetWindowLongA(label, GWL_STYLE);
    UINT format = DT_CALCRECT | DT_NOPREFIX;
    format |= (style & SS_ENDELLIPSIS) ? DT_SINGLELINE : DT_WORDBREAK | DT_EDITCONTROL;
    HDC dc = GetDC(label);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)));
    RECT r = client;
    DrawTextW(dc, text, -1, &r, format);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    return r.right <= client.right && r.bottom <= client.bottom;
}

} // namespace

TEST_F(TPaletteWindowTest, PickedColourIsTheTargetOfTheDrawnRegionAndOfStart) {
    const TPaletteColor picked = Entry(200, 120, 40, "Skin\r\nin the evening light");
    UseCollection("mine.col", {Entry(10, 20, 30, "Shadow"),
                               Entry(90, 160, 60, "Grass, wet from the morning dew"), picked});
    TMainForm form(Options());
    EXPECT_EQ(form.Strip().Model().Count(), 3);
    EXPECT_EQ(form.Strip().HintOf(form.Strip().PaintBox()), L"mine.col");
    HWND box = form.Control(I::PaintBox1);
    std::vector<uint8_t> expected;
    Run(form, {
                  [&] {
                      // The first colour is active from the start.
                      EXPECT_EQ(Text(form, I::lbActiveColor), "R:10, G:20, B:30");
                      EXPECT_EQ(Text(form, I::lbComment), "Shadow");
                      PressColour(form, 1);
                      EXPECT_EQ(Text(form, I::lbComment), "Grass, wet from the morning de"); // 30 characters
                      EXPECT_TRUE(ShowsWhole(form.Control(I::lbComment)));
                      EXPECT_TRUE(IsWindowEnabled(form.Control(I::btEditColor)));
                      EXPECT_EQ(form.Strip().HintOf(form.Strip().ScrollLeftButton()), L"Scroll the colors");
                      EXPECT_EQ(form.Strip().HintOf(form.Strip().MoveRightButton()),
                                L"Move the selected color");
                      PressColour(form, 2);
                      // The comment's first line, and the colour-region tool is chosen.
                      EXPECT_EQ(Text(form, I::lbActiveColor), "R:200, G:120, B:40");
                      EXPECT_EQ(Text(form, I::lbComment), "Skin");
                      EXPECT_EQ(form.Component(I::lbComment).Hint(), "Skin");
                      EXPECT_EQ(form.Workflow().LeftTool, kToolRegion);
                      EXPECT_TRUE(form.Component(I::sbtRefRegionV).Down());
                      return true;
                  },
                  [&] {
                      MouseTo(box, 8, 6);
                      return true;
                  },
                  [&] {
                      mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 7);
                      return true;
                  },
                  [&] {
                      MouseTo(box, 14, 12);
                      return true;
                  },
                  [&] {
                      MouseTo(box, 20, 18);
                      return true;
                  },
                  [&] {
                      mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 7);
                      return true;
                  },
                  [&] { return form.Workflow().Regions.Count() == 1; },
                  [&] {
                      SendMessageA(form.Control(I::sbtStart), BM_CLICK, 0, 0);
                      return form.Workflow().Processed;
                  },
                  [&] {
                      // For screenshots: the window held on the screen.
                      static DWORD since = GetTickCount();
                      const char* hold = std::getenv("TINTGATE_SCREENSHOT_SECONDS");
                      return !hold || GetTickCount() - since >= static_cast<DWORD>(std::atoi(hold)) * 1000;
                  },
              });
    ASSERT_EQ(form.Workflow().Regions.Count(), 1);
    const TRefRegion region = *form.Workflow().Regions[0];
    EXPECT_EQ(region.kind, kRegionColor);
    ASSERT_TRUE(form.Workflow().Processed);
    // The same Start with the engine alone: the image, the drawn rectangle, the picked colour.
    TWorkflow w;
    w.Begin(form.Workflow().Initial);
    const TWorkflow& f = form.Workflow();
    w.WhiteLevel = f.WhiteLevel;
    w.BlackLevel = f.BlackLevel;
    w.AutoCorrection = f.AutoCorrection;
    w.WhiteColorAndBrightness = f.WhiteColorAndBrightness;
    w.BlackColorAndBrightness = f.BlackColorAndBrightness;
    w.ColorOnly = f.ColorOnly;
    for (int i = 0; i < f.WhitePoints.Count(); ++i)
        w.WhitePoints.Add(std::make_unique<TSpaceColor>(*f.WhitePoints[i]));
    for (int i = 0; i < f.BlackPoints.Count(); ++i)
        w.BlackPoints.Add(std::make_unique<TSpaceColor>(*f.BlackPoints[i]));
    w.ActiveColor = PaletteColorToSpaceColor(picked);
    w.WhitePointIndex = f.WhitePointIndex;
    w.BlackPointIndex = f.BlackPointIndex;
    CreateRegionFromRect(w.Regions, region.Rect(), kRegionColor, PaletteColorToSpaceColor(picked));
    ASSERT_EQ(w.Regions.Count(), 1);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(w.Regions[0]->target[c], region.target[c]) << c;
    ASSERT_EQ(w.Start().result, TStartResult::Done);
    EXPECT_NE(w.Result.pixels, form.Workflow().Initial.pixels); // the region does change the image
    EXPECT_EQ(form.Workflow().Result.pixels, w.Result.pixels);
#ifdef TINTGATE_COLORCLI_EXE
    // The command line, given the same image, rectangle and colour, writes the same pixels.
    const TBgrImage& initial = form.Workflow().Initial;
    const TRect r = region.Rect();
    ASSERT_TRUE(WritePpm(folder.File("picked.ppm"), initial));
    const std::string command =
        "\"" TINTGATE_COLORCLI_EXE "\" solve \"" + folder.File("picked.ppm") + "\" --color " +
        std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
        std::to_string(r.bottom) + " --active-color rgb:200,120,40 --color-mode " +
        (f.ColorOnly ? "color" : "color+brightness") + " --out \"" + folder.File("picked_out.ppm") + "\"";
    ASSERT_EQ(RunProgram(command), 0) << command;
    EXPECT_EQ(PpmPixels(folder.File("picked_out.ppm"), initial.width, initial.height),
              RgbOf(form.Workflow().Result));
#endif
}

TEST_F(TPaletteWindowTest, DeleteAndMoveMarkTheCollectionWhichIsSavedAtExitWithoutAsking) {
    const std::string path =
        UseCollection("mine.col", {Entry(1, 2, 3, "a"), Entry(4, 5, 6, "b"), Entry(7, 8, 9, "c")});
    {
        TMainForm form(Options());
        Run(form, {[&] {
                PressColour(form, 2);
                SendMessageA(form.Control(I::btDeleteColor), BM_CLICK, 0, 0);
                // The new last entry is selected and shown.
                EXPECT_EQ(form.Strip().Model().PressedButton(), 1);
                EXPECT_EQ(Text(form, I::lbActiveColor), "R:4, G:5, B:6");
                SendMessageA(form.Strip().MoveLeftButton(), BM_CLICK, 0, 0);
                EXPECT_TRUE(form.Strip().Model().Modified);
                return true;
            }});
    }
    EXPECT_EQ(boxes.Count(), 0u);
    TPaletteList saved;
    Reload(path, saved);
    ASSERT_EQ(saved.Count(), 2);
    EXPECT_EQ(saved[0]->Comment, "b");
    EXPECT_EQ(saved[1]->Comment, "a");
}

TEST_F(TPaletteWindowTest, DeletingTheOnlyColourEmptiesTheLabelsAndDisablesEditAndDelete) {
    UseCollection("one.col", {Entry(1, 2, 3, "only")});
    TMainForm form(Options());
    Run(form, {[&] {
            Command(form, I::mnDeleteColor);
            EXPECT_EQ(form.Strip().Model().PressedButton(), -1);
            EXPECT_EQ(Text(form, I::lbActiveColor), "");
            EXPECT_EQ(Text(form, I::lbComment), "");
            EXPECT_FALSE(IsWindowEnabled(form.Control(I::btEditColor)));
            EXPECT_FALSE(IsWindowEnabled(form.Control(I::btDeleteColor)));
            EXPECT_FALSE(form.EnabledAt(RowIndex(I::mnEditColor)));
            return true;
        }});
}

TEST_F(TPaletteWindowTest, CopyInOneWindowPastesInAnother) {
    TPaletteColor withPicture = Entry(12, 34, 56, "With a picture");
    withPicture.DIB = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
    withPicture.DIB.resize(44, 7);
    // Only the organizer's format on the clipboard: Paste stays disabled.
    const UINT organizer = RegisterClipboardFormatA(kChromiraClipboardFormat);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    SetClipboardData(organizer, h);
    CloseClipboard();
    UseCollection("from.col", {Entry(1, 1, 1, "x"), withPicture});
    {
        TMainForm form(Options());
        EXPECT_FALSE(form.EnabledAt(RowIndex(I::PasteColorMenuItem)));
        Run(form, {[&] {
                PressColour(form, 1);
                Command(form, I::CopyColorMenuItem);
                // Copy leaves the organizer's data where it was.
                EXPECT_TRUE(IsClipboardFormatAvailable(organizer));
                EXPECT_TRUE(IsClipboardFormatAvailable(RegisterClipboardFormatA(kQZClipboardFormat)));
                return true;
            }});
    }
    UseCollection("to.col", {Entry(9, 9, 9, "y")});
    TMainForm form(Options());
    EXPECT_TRUE(form.EnabledAt(RowIndex(I::PasteColorMenuItem)));
    Run(form, {[&] {
            Command(form, I::PasteColorMenuItem);
            return true;
        }});
    ASSERT_EQ(form.Strip().Model().Count(), 2);
    const TPaletteColor& pasted = *form.Strip().Model().List()[1];
    EXPECT_EQ(pasted.Color, withPicture.Color);
    EXPECT_EQ(pasted.Comment, withPicture.Comment);
    EXPECT_EQ(pasted.DIB, withPicture.DIB);
    EXPECT_EQ(pasted.RealColor, 0u);
    EXPECT_EQ(form.Strip().Model().PressedButton(), 1);
    EXPECT_TRUE(form.Strip().Model().Modified);
}

TEST_F(TPaletteWindowTest, AColourMeasuredOnTheImageIsAddedToTheCollection) {
    UseCollection("mine.col", {Entry(1, 2, 3, "a")});
    TMainForm form(Options());
    HWND box = form.Control(I::PaintBox1);
    Run(form, {
                  [&] {
                      SendMessageA(form.Control(I::sbtFromImage), BM_CLICK, 0, 0);
                      return true;
                  },
                  [&] {
                      MouseTo(box, 4, 4);
                      return true;
                  },
                  [&] {
                      mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 7);
                      return true;
                  },
                  [&] {
                      MouseTo(box, 8, 8);
                      return true;
                  },
                  [&] {
                      mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 7);
                      return true;
                  },
                  [&] { return form.Strip().Model().Count() == 2; },
              });
    ASSERT_EQ(form.Strip().Model().Count(), 2);
    EXPECT_EQ(form.Strip().Model().PressedButton(), 1);
    EXPECT_EQ(form.Strip().Model().List()[1]->Comment, "");
    EXPECT_EQ(form.Strip().Model().List()[1]->Type, 0u);
}

TEST_F(TPaletteWindowTest, CollectionSubmenuListsTheFolderAndAsksAboutTheModifiedCollection) {
    const std::string mine =
        UseCollection("mine.col", {Entry(1, 2, 3, "a"), Entry(4, 5, 6, "b"), Entry(7, 8, 9, "c")});
    {
        TPaletteList other;
        other.Add(std::make_unique<TPaletteColor>(Entry(50, 60, 70, "other")));
        TFileStream f(folder.File("other.col"), TFileStream::Mode::Create);
        ASSERT_TRUE(SaveCollectionWithTrailer(f, other));
    }
    TMainForm form(Options());
    HMENU popup = form.Menu(I::CollectionPopupMenu);
    auto submenu = [&]() -> HMENU {
        for (int i = 0; i < GetMenuItemCount(popup); ++i)
            if (HMENU sub = GetSubMenu(popup, i)) return sub;
        return nullptr;
    };
    EXPECT_EQ(submenu(), nullptr); // built when the menu opens
    std::atomic<bool> stop{false};
    std::thread closer([&] {
        while (!stop) {
            HWND menu = nullptr;
            EnumWindows(FindPopupMenu, reinterpret_cast<LPARAM>(&menu));
            if (menu) PostMessageA(form.Handle(), WM_CANCELMODE, 0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    });
    std::vector<std::string> entries;
    Run(form, {[&] {
                   SendMessageA(form.Control(I::btDeleteColor), BM_CLICK, 0, 0); // now modified
                   SendMessageA(form.Strip().PaintBox(), WM_CONTEXTMENU,
                                reinterpret_cast<WPARAM>(form.Strip().PaintBox()), MAKELPARAM(100, 100));
                   return true;
               },
               [&] {
                   // Opened once more, the submenu is rebuilt, not added twice.
                   SendMessageA(form.Strip().PaintBox(), WM_CONTEXTMENU,
                                reinterpret_cast<WPARAM>(form.Strip().PaintBox()), MAKELPARAM(100, 100));
                   int subs = 0;
                   for (int i = 0; i < GetMenuItemCount(popup); ++i)
                       subs += GetSubMenu(popup, i) != nullptr;
                   EXPECT_EQ(subs, 1);
                   HMENU sub = submenu();
                   if (!sub) return true;
                   UINT otherId = 0;
                   for (int i = 0; i < GetMenuItemCount(sub); ++i) {
                       char text[64] = {};
                       GetMenuStringA(sub, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
                       entries.push_back(text);
                       if (std::string(text) == "other.col") otherId = GetMenuItemID(sub, i);
                   }
                   EXPECT_TRUE(form.EnabledAt(RowIndex(I::CopyColorMenuItem)));
                   // The user chooses the other file and answers No to saving the changes.
                   SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(otherId, 0), 0);
                   return true;
               }});
    stop = true;
    closer.join();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"mine.col", "other.col"}));
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"The collection has been modified. Do you want to save it?"});
    ASSERT_EQ(form.Strip().Model().Count(), 1);
    EXPECT_EQ(form.Strip().Model().List()[0]->Comment, "other");
    EXPECT_EQ(form.Strip().HintOf(form.Strip().PaintBox()), L"other.col");
    EXPECT_FALSE(form.Strip().Model().Modified);
    TPaletteList kept;
    Reload(mine, kept);
    EXPECT_EQ(kept.Count(), 3); // No: the changes were not saved
}

// A collection whose file ends inside its last entry (a copy cut short) shows every colour
// there is, without message 9.
TEST_F(TPaletteWindowTest, ACollectionCutInsideItsLastEntryKeepsItsColours) {
    const std::string path = UseCollection("cut.col", {Entry(1, 2, 3, "first"), Entry(4, 5, 6, "second"),
                                                       Entry(7, 8, 9, "third, cut in its comment")});
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 12 - 10);
    TMainForm form(Options());
    Run(form, {[&] {
            EXPECT_EQ(Text(form, I::lbComment), "first");
            return true;
        }});
    EXPECT_EQ(boxes.Count(), 0);
    ASSERT_EQ(form.Strip().Model().Count(), 3);
    EXPECT_EQ(form.Strip().Model().List()[1]->Comment, "second");
    EXPECT_EQ(form.Strip().Model().List()[2]->Color, Entry(7, 8, 9, "").Color);
    EXPECT_EQ(form.Strip().Model().List()[2]->Comment, "third, cut in i");
    EXPECT_EQ(form.Strip().HintOf(form.Strip().PaintBox()), L"cut.col");
}

// A damaged collection at start-up: message 9 names the file, and comes once the window is up,
// not before it.
TEST_F(TPaletteWindowTest, ADamagedCollectionAtStartIsNamedOnceTheWindowIsUp) {
    const std::string path = UseCollection("broken.col", {Entry(1, 2, 3, "abc")});
    {
        // The comment's length made impossible.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(32 + 4 + 28 + 3);
        f.put(static_cast<char>(0x7F));
    }
    TMainForm form(Options());
    EXPECT_EQ(boxes.Count(), 0);
    bool visibleAtTheBox = false;
    Run(form, {[&] {
            if (boxes.Count() < 1) return false;
            visibleAtTheBox = IsWindowVisible(form.Handle()) != FALSE;
            return true;
        }});
    EXPECT_TRUE(visibleAtTheBox);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"The collection file " + path + " cannot be read."});
}

BOOL CALLBACK VisitSaveDialog(HWND w, LPARAM out) {
    char cls[16] = {};
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    GetClassNameA(w, cls, sizeof cls);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(w) || std::strcmp(cls, "#32770") != 0 ||
        TextOf(w) == "Chromira Plugin")
        return TRUE;
    *reinterpret_cast<HWND*>(out) = w;
    return FALSE;
}

// At exit, a modified collection whose file cannot be written is not lost: message 145 names
// the file and offers another name, again after a name that cannot be written either, until
// the collection is saved.
TEST_F(TPaletteWindowTest, ACollectionThatCannotBeWrittenAtExitIsOfferedSaveAs) {
    std::filesystem::create_directories(folder.File("sub"));
    const std::string path = UseCollection("sub/mine.col", {Entry(1, 2, 3, "a"), Entry(4, 5, 6, "b")});
    const std::string elsewhere = folder.File("elsewhere.col");
    const std::string nowhere = folder.File("gone") + "\\x.col";
    std::atomic<bool> stop{false};
    std::vector<std::string> answered;
    std::thread saver([&] {
        for (const std::string& name : {nowhere, elsewhere}) {
            HWND dialog = nullptr;
            while (!stop && !dialog) {
                EnumWindows(VisitSaveDialog, reinterpret_cast<LPARAM>(&dialog));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (!dialog) return;
            if (!SetDlgItemTextA(dialog, 0x47C, name.c_str())) SetDlgItemTextA(dialog, 0x480, name.c_str());
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            answered.push_back(name);
            while (!stop && IsWindow(dialog) && IsWindowVisible(dialog))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    {
        TMainForm form(Options());
        Run(form, {[&] {
                Command(form, I::mnDeleteColor);
                EXPECT_TRUE(form.Strip().Model().Modified);
                // The collection's folder goes away: its file can no longer be written.
                std::filesystem::remove_all(folder.File("sub"));
                boxes.SetButton(IDYES);
                return true;
            }});
    }
    stop = true;
    saver.join();
    EXPECT_EQ(answered, (std::vector<std::string>{nowhere, elsewhere}));
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"The collection file " + path +
                                                           " cannot be written. Do you want to save the "
                                                           "collection under another name?",
                                                       "The collection file " + nowhere +
                                                           " cannot be written. Do you want to save "
                                                           "the collection under another name?"}));
    TPaletteList saved;
    Reload(elsewhere, saved);
    ASSERT_EQ(saved.Count(), 1);
    EXPECT_EQ(saved[0]->Comment, "b");
    // The name it was saved under is the one the next run opens.
    std::string stored;
    registry.ReadString(kPluginRegistryKey, "PaletteFileName", stored);
    EXPECT_EQ(stored, elsewhere);
}

namespace {

void Key(BYTE key, bool shift = false) {
    if (shift) keybd_event(VK_SHIFT, 0, 0, 0);
    keybd_event(key, 0, 0, 0);
    keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
    if (shift) keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
}

void Click(HWND control, int x, int y, DWORD down, DWORD up) {
    MouseTo(control, x, y);
    mouse_event(down, 0, 0, 0, 7);
    mouse_event(up, 0, 0, 0, 7);
}

// Whether a corner of the menu lies on the point (it opens below and right of it, or flipped
// where the screen ends).
bool CornerAt(const RECT& r, POINT p) {
    auto within = [](LONG a, LONG b) { return std::abs(a - b) <= 1; };
    return (within(r.left, p.x) || within(r.right, p.x)) && (within(r.top, p.y) || within(r.bottom, p.y));
}

} // namespace

// The strip and the left image pane open their menus where the right button was pressed, and
// from the keyboard (Shift+F10, the menu key) at the control; the Level, Examples and Help
// buttons open theirs at the button, clicked or pressed with the space bar.
TEST_F(TPaletteWindowTest, MenusOpenAtTheControlThatAsksForThem) {
    UseCollection("mine.col", {Entry(1, 2, 3, "a"), Entry(4, 5, 6, "b")});
    TMainForm form(Options());
    // For screenshots (TINTGATE_SHOTS_DIR, as scripts/dialog-shots.sh waits for them): each menu
    // is held open until its picture was taken.
    const char* shots = std::getenv("TINTGATE_SHOTS_DIR");
    const std::string language = std::getenv("TINTGATE_SCREENSHOT_LANGUAGE")
                                     ? std::getenv("TINTGATE_SCREENSHOT_LANGUAGE")
                                     : "English.ini";
    TPopupWatcher watcher([&](size_t index) {
        if (!shots || !*shots) return;
        const std::filesystem::path base =
            std::filesystem::path(shots) / ("menu-" + std::to_string(index) + "-" + language.substr(0, 2));
        std::ofstream(base.string() + ".ready") << index;
        WaitFor([&] { return std::filesystem::exists(base.string() + ".done"); }, 20000);
    });
    enum class TWay { RightClick, ShiftF10, MenuKey, LeftClick, Space };
    struct TCase {
        const char* what;
        std::function<HWND()> control;
        TWay way;
        I menu;
        bool atButton;
    };
    const std::vector<TCase> cases = {
        {"strip, right button", [&] { return form.Strip().PaintBox(); }, TWay::RightClick,
         I::CollectionPopupMenu, false},
        {"strip, Shift+F10", [&] { return form.Strip().PaintBox(); }, TWay::ShiftF10, I::CollectionPopupMenu,
         false},
        {"strip, menu key", [&] { return form.Strip().PaintBox(); }, TWay::MenuKey, I::CollectionPopupMenu,
         false},
        {"image, right button", [&] { return form.Control(I::PaintBox1); }, TWay::RightClick,
         I::ImagePopupMenu, false},
        {"image, Shift+F10", [&] { return form.Control(I::PaintBox1); }, TWay::ShiftF10, I::ImagePopupMenu,
         false},
        {"image, menu key", [&] { return form.Control(I::PaintBox1); }, TWay::MenuKey, I::ImagePopupMenu,
         false},
        {"white level, mouse", [&] { return form.Control(I::btWhiteLevel); }, TWay::LeftClick,
         I::LevelPopupMenu, true},
        {"white level, space", [&] { return form.Control(I::btWhiteLevel); }, TWay::Space, I::LevelPopupMenu,
         true},
        {"examples, mouse", [&] { return form.Control(I::btExamples); }, TWay::LeftClick,
         I::ExamplesPopupMenu, true},
        {"examples, space", [&] { return form.Control(I::btExamples); }, TWay::Space, I::ExamplesPopupMenu,
         true},
        {"help, mouse", [&] { return form.Control(I::btHelp); }, TWay::LeftClick, I::HelpPopupMenu, true},
        {"help, space", [&] { return form.Control(I::btHelp); }, TWay::Space, I::HelpPopupMenu, true},
    };
    std::vector<POINT> expected;
    std::vector<RECT> buttons;
    std::vector<std::function<bool()>> steps;
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        steps.push_back([] { return !TPopupWatcher::AnyOpen(); });
        steps.push_back([&] {
            HWND control = c.control();
            RECT r{};
            GetWindowRect(control, &r);
            POINT at{r.left + 2, r.top + 2}; // from the keyboard: at the control
            switch (c.way) {
            case TWay::RightClick:
                Click(control, 12, 9, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
                at = {r.left + 12, r.top + 9};
                break;
            case TWay::LeftClick:
                Click(control, (r.right - r.left) / 2, (r.bottom - r.top) / 2, MOUSEEVENTF_LEFTDOWN,
                      MOUSEEVENTF_LEFTUP);
                break;
            default:
                // The pointer far away: the menu must not follow it. The focus is where the
                // case before left it (its click).
                MouseAt(1, 1);
                Key(c.way == TWay::ShiftF10  ? VK_F10
                    : c.way == TWay::MenuKey ? VK_APPS
                                             : VK_SPACE,
                    c.way == TWay::ShiftF10);
                break;
            }
            expected.push_back(at);
            buttons.push_back(r);
            return true;
        });
        steps.push_back([&watcher, i] { return watcher.Seen().size() > i; });
    }
    RunSteps(form, std::move(steps), TStepRun{5, true, 4000});
    const std::vector<TPopupWatcher::TSeen> seen = watcher.Seen();
    ASSERT_EQ(seen.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(seen[i].menu, form.Menu(cases[i].menu));
        const RECT& r = seen[i].rect;
        const RECT& b = buttons[i];
        if (cases[i].atButton)
            EXPECT_TRUE((r.left == b.left || r.right == b.right) && (r.top == b.bottom || r.bottom == b.top))
                << r.left << "," << r.top << "-" << r.right << "," << r.bottom << " for the button at "
                << b.left << "," << b.top << "-" << b.right << "," << b.bottom;
        else
            EXPECT_TRUE(CornerAt(r, expected[i]))
                << r.left << "," << r.top << "-" << r.right << "," << r.bottom << " for " << expected[i].x
                << "," << expected[i].y;
    }
}

// In the Russian interface on a Western system the Collection submenu's entry reads in Russian.
TEST_F(TPaletteWindowTest, CollectionSubmenuEntryReadsInTheLanguageOfTheInterface) {
    registry.WriteString(kPluginRegistryKey, "LanguageFileName", "Russian.ini");
    UseCollection("mine.col", {Entry(1, 2, 3, "a")});
    TMainForm form(Options());
    std::wstring entry;
    TPopupWatcher watcher([&](size_t) {
        HMENU popup = form.Menu(I::CollectionPopupMenu);
        for (int i = 0; i < GetMenuItemCount(popup); ++i)
            if (GetSubMenu(popup, i)) {
                wchar_t text[64] = {};
                GetMenuStringW(popup, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
                entry = text;
            }
    });
    RunSteps(form,
             {[&] {
                  Click(form.Strip().PaintBox(), 12, 9, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
                  return true;
              },
              [&] { return !watcher.Seen().empty() && !TPopupWatcher::AnyOpen(); }},
             TStepRun{5, true, 4000});
    EXPECT_EQ(entry, L"\u041A\u043E\u043B\u043B\u0435\u043A\u0446\u0438\u044F"); // "Коллекция"
}
