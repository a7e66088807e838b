// Text that users type and files store, in the interface language's code page whatever the
// system's: typed on the keyboard into the named boxes, warned about where it cannot be stored,
// and the first look at the strip readable in both languages. Run once on a Western and once on a
// Cyrillic system code page (TINTGATE_EXPECTED_ACP says which).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MainWindowTest.h"
#include "ShownTexts.h"
#include "collections/CollectionOrganizer.h"
#include "forms/win32/Text.h"
#include "forms/win32/Windows.h"
#include "workspace/win32/ExperienceForms.h"

namespace {

using I = TMainId;
using S = TSaveExperienceFormId;

// Characters as a keyboard of any layout gives them.
void TypeUnicode(const std::wstring& text) {
    for (wchar_t c : text) {
        INPUT in[2] = {};
        for (INPUT& i : in) {
            i.type = INPUT_KEYBOARD;
            i.ki.wScan = c;
            i.ki.dwFlags = KEYEVENTF_UNICODE;
        }
        in[1].ki.dwFlags |= KEYEVENTF_KEYUP;
        SendInput(2, in, sizeof(INPUT));
    }
}

void ClickControl(HWND control) {
    RECT r{};
    GetClientRect(control, &r);
    MouseInClient(control, r.right / 2, r.bottom / 2);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 7);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 7);
}

void ExpectSystemCodePage() {
    const char* expected = std::getenv("TINTGATE_EXPECTED_ACP");
    if (!expected) return;
    ASSERT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected))) << "the test runs on another code page";
}

// The dialog as RunSteps drives a window.
struct TDialogRun {
    TSaveExperienceForm& form;
    bool Shown() const { return IsWindowVisible(form.Handle()); }
    HWND Handle() const { return form.Handle(); }
    TModalResult ModalResult() const { return form.ModalResult(); }
    void Close(TModalResult r) { form.EndModal(r); }
    void ShowModal() { form.ShowModal(); }
};

struct TStoredTextTest : TMainWindowTest, testing::WithParamInterface<const char*> {
    void SetUp() override {
        ExpectSystemCodePage();
        CopyLanguageFiles({"English.ini", "Russian.ini"});
        UseLanguage(GetParam());
        StoreEarlierRun();
        WriteImage();
        ASSERT_TRUE(Language().LoadFromFile(folder.File(std::string("Language/") + GetParam())));
    }
    bool Russian() const { return std::string(GetParam()) == "Russian.ini"; }
};

// The two colours of a new collection read as words of the interface language.
TEST_P(TStoredTextTest, TheFirstStripReadsInTheInterfaceLanguage) {
    TMainForm form(Options());
    std::vector<std::wstring> shown;
    Run(form, {[&] {
            for (int i = 0; i < 2; ++i) {
                PressColour(form, i);
                shown.push_back(ShownText(form.Control(I::lbComment)));
            }
            return true;
        }});
    const std::vector<std::wstring> expected =
        Russian() ? std::vector<std::wstring>{L"Трава рано утром", L"Трава из PIC38"}
                  : std::vector<std::wstring>{L"Early morning grass", L"Grass from PIC38"};
    EXPECT_EQ(shown, expected);
}

// A title typed on the keyboard is stored in the interface language's code page; one that code
// page cannot hold is refused with a warning, the dialog stays open and nothing is stored.
TEST_P(TStoredTextTest, ATypedTitleIsStoredOrRefusedWithAWarning) {
    struct TCase {
        std::wstring typed;
        bool russianStores, englishStores;
        std::string russianBytes, englishBytes;
    };
    const std::vector<TCase> cases = {
        {L"Закат 2", true, false, "\xC7\xE0\xEA\xE0\xF2 2", ""},
        {L"Café", false, true, "", "Caf\xE9"},
        {L"Sunset 3", true, true, "Sunset 3", "Sunset 3"},
    };
    const std::wstring warning =
        LanguageText(Language().GetSectionMessage("Messages", kTextNotStorableMessage));
    ASSERT_FALSE(warning.empty());
    // The conversion itself, whatever the system's code page.
    ASSERT_EQ(LanguageCodePage(), Russian() ? 1251u : 1252u);
    for (const TCase& c : cases) {
        bool fits = false;
        NarrowFrom(c.typed, LanguageCodePage(), &fits);
        EXPECT_EQ(fits, Russian() ? c.russianStores : c.englishStores) << NarrowFrom(c.typed, CP_UTF8);
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(GetParam()) + " " + NarrowFrom(c.typed, CP_UTF8));
        const bool stores = Russian() ? c.russianStores : c.englishStores;
        TSaveExperienceForm form(nullptr, folder.Folder());
        std::string warned;
        const size_t boxesBefore = boxes.Count();
        bool stillOpen = false;
        TDialogRun run{form};
        std::vector<std::function<bool()>> steps = {
            [&] {
                ClickControl(form.Control(S::edtTitle));
                return GetFocus() == form.Control(S::edtTitle);
            },
            [&] {
                TypeUnicode(c.typed);
                return true;
            },
            [&] { return WideWindowText(form.Control(S::edtTitle)) == c.typed; },
            [&] {
                ClickControl(form.Control(S::btSave));
                return true;
            }};
        if (!stores) {
            // The dialog stays with its warning, which the fixture's answerer closes.
            steps.push_back(
                [&] { return boxes.Count() > boxesBefore && !FindMessageBox(GetCurrentProcessId()); });
            steps.push_back([&] {
                warned = boxes.Texts().back();
                stillOpen = IsWindowVisible(form.Handle()) && form.ModalResult() == TModalResult::None;
                return true;
            });
        }
        RunSteps(run, steps, {5, true, 2000});
        if (stores) {
            EXPECT_EQ(form.ModalResult(), TModalResult::Ok);
            EXPECT_EQ(form.Title(), Russian() ? c.russianBytes : c.englishBytes);
            EXPECT_EQ(StoredText(form.Title()), c.typed);
        } else {
            EXPECT_EQ(warned, NarrowFrom(warning, CP_ACP)); // as the answerer reads it
            EXPECT_TRUE(stillOpen);
            EXPECT_NE(form.ModalResult(), TModalResult::Ok);
        }
    }
}

BOOL CALLBACK VisitFileDialog(HWND w, LPARAM out) {
    char cls[16] = {};
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    GetClassNameA(w, cls, sizeof cls);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(w) || std::string(cls) != "#32770" ||
        WideWindowText(w) == L"Chromira Plugin")
        return TRUE;
    *reinterpret_cast<HWND*>(out) = w;
    return FALSE;
}

HWND FileDialog() {
    HWND dialog = nullptr;
    EnumWindows(VisitFileDialog, reinterpret_cast<LPARAM>(&dialog));
    return dialog;
}

// The file name box of the common dialog (cmb13, or edt1 in the old style).
HWND FileNameBox(HWND dialog) {
    HWND box = GetDlgItem(dialog, 0x47C);
    return box ? box : GetDlgItem(dialog, 0x480);
}

void PressKey(BYTE key) {
    keybd_event(key, 0, 0, 0);
    keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
}

// The steps that type `name` into the next file dialog with the keyboard and press Enter.
std::vector<std::function<bool()>> TypeIntoFileDialog(const std::wstring& name) {
    auto box = std::make_shared<HWND>(nullptr);
    return {[box] {
                const HWND dialog = FileDialog();
                return dialog && (*box = FileNameBox(dialog)) && IsWindowVisible(*box);
            },
            // Clicked until it has the keyboard: the dialog may still be taking its place.
            [box] {
                const HWND focus = GetFocus();
                if (focus && (focus == *box || IsChild(*box, focus))) return true;
                ClickControl(*box);
                return false;
            },
            [name] {
                TypeUnicode(name);
                return true;
            },
            [box, name] { return WideWindowText(*box) == name; },
            [] {
                PressKey(VK_RETURN);
                return true;
            },
            [] { return !FileDialog(); }};
}

// A step that holds the screen until its screenshot is taken, when shots are asked for
// (TINTGATE_SHOTS_DIR, as scripts/dialog-shots.sh takes them).
std::function<bool()> ScreenshotStep(const std::string& name) {
    return [name, asked = false]() mutable {
        const char* dir = std::getenv("TINTGATE_SHOTS_DIR");
        if (!dir || !*dir) return true;
        const std::filesystem::path base(dir);
        if (!asked) std::ofstream(base / (name + ".ready")) << name;
        asked = true;
        return std::filesystem::exists(base / (name + ".done"));
    };
}

BOOL CALLBACK VisitOrganizer(HWND w, LPARAM out) {
    if (!IsWindowVisible(w) || ComponentName(w) != kCollectionOrganizerName) return TRUE;
    *reinterpret_cast<HWND*>(out) = w;
    return FALSE;
}

HWND Organizer() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), VisitOrganizer, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TShownMenu {
    HMENU menu;
    HWND window = nullptr;
};

BOOL CALLBACK VisitShownMenu(HWND w, LPARAM out) {
    auto* m = reinterpret_cast<TShownMenu*>(out);
    char cls[16] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (std::string(cls) != "#32768" || !IsWindowVisible(w) ||
        reinterpret_cast<HMENU>(SendMessageA(w, MN_GETHMENU, 0, 0)) != m->menu)
        return TRUE;
    m->window = w;
    return FALSE;
}

bool MenuShown(HMENU menu) {
    TShownMenu m{menu};
    EnumWindows(VisitShownMenu, reinterpret_cast<LPARAM>(&m));
    return m.window != nullptr;
}

// Waits (on its own thread, as the menu's loop holds the window's) for `popup` (any menu when
// null) to open, opens
// its submenu with a mouse click, notes the submenu's entries as shown and clicks the one that
// reads `entry`, once `beforeClick` returned true; Esc closes the menus when there is none.
class TSubmenuChooser {
  public:
    TSubmenuChooser(HMENU popup, std::wstring entry, std::function<bool()> beforeClick) {
        thread_ = std::thread([this, popup, entry, beforeClick]() mutable {
            auto clickAt = [](const RECT& r) {
                MouseAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 7);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 7);
            };
            auto waitFor = [this](const std::function<bool()>& done) {
                for (int waited = 0; waited < 10000 && !stop_; waited += 20) {
                    if (done()) return true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                return false;
            };
            HMENU sub = nullptr;
            int at = -1;
            if (!waitFor([&] {
                    if (!popup) {
                        // Whichever opens: a menu of another window of the process.
                        HWND shown = nullptr;
                        EnumWindows(FindPopupMenu, reinterpret_cast<LPARAM>(&shown));
                        if (shown) popup = reinterpret_cast<HMENU>(SendMessageA(shown, MN_GETHMENU, 0, 0));
                    }
                    if (!popup || !MenuShown(popup)) return false;
                    for (int i = 0; i < GetMenuItemCount(popup) && !sub; ++i)
                        if ((sub = GetSubMenu(popup, i))) at = i;
                    return true;
                }))
                return;
            RECT r{};
            if (sub && GetMenuItemRect(nullptr, popup, static_cast<UINT>(at), &r)) {
                clickAt(r);
                if (waitFor([&] { return MenuShown(sub); })) {
                    std::vector<std::wstring> shown;
                    int chosen = -1;
                    for (int i = 0; i < GetMenuItemCount(sub); ++i) {
                        wchar_t text[128] = {};
                        GetMenuStringW(sub, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
                        shown.push_back(text);
                        if (shown.back() == entry) chosen = i;
                    }
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        entries_ = shown;
                    }
                    if (chosen >= 0 && waitFor(beforeClick) &&
                        GetMenuItemRect(nullptr, sub, static_cast<UINT>(chosen), &r)) {
                        clickAt(r);
                        clicked_ = true;
                        return;
                    }
                }
            }
            for (int i = 0; i < 2; ++i) {
                keybd_event(VK_ESCAPE, 0, 0, 0);
                keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
            }
        });
    }
    ~TSubmenuChooser() {
        stop_ = true;
        thread_.join();
    }
    TSubmenuChooser(const TSubmenuChooser&) = delete;
    TSubmenuChooser& operator=(const TSubmenuChooser&) = delete;
    bool Clicked() const { return clicked_; }
    std::vector<std::wstring> Entries() {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }

  private:
    std::atomic<bool> stop_{false}, clicked_{false};
    std::mutex mutex_;
    std::vector<std::wstring> entries_;
    std::thread thread_;
};

void RightClickControl(HWND control) {
    MouseInClient(control, 12, 9);
    mouse_event(MOUSEEVENTF_RIGHTDOWN, 0, 0, 0, 7);
    mouse_event(MOUSEEVENTF_RIGHTUP, 0, 0, 0, 7);
}

// Save as with a name outside the system's code page, typed on the keyboard into the file dialog,
// writes the collection under that name; the name is kept for the next start, and Open of the
// same name reads it back.
TEST_P(TStoredTextTest, ACollectionIsSavedAndOpenedUnderACyrillicName) {
    const std::wstring typed = L"Закат у моря";
    const std::filesystem::path saved = std::filesystem::path(folder.Folder()) / (typed + L".col");
    std::filesystem::path stored;
    std::vector<uint8_t> savedBytes;
    size_t countAfterDelete = 0, countAfterOpen = 0;
    bool modifiedAfterOpen = true;
    std::wstring organizerCaption, stripHint;
    bool modifiedAfterSubmenu = true;
    std::unique_ptr<TSubmenuChooser> chooser, organizerChooser;
    bool modifiedAfterOrganizer = true;
    std::vector<std::wstring> submenuEntries, organizerEntries;
    {
        TMainForm form(Options());
        std::vector<std::function<bool()>> steps = {[&] {
            ClickControl(form.Control(I::btSaveCollectionAs));
            return true;
        }};
        std::vector<std::function<bool()>> typing = TypeIntoFileDialog(typed);
        // The name as typed, before Enter.
        typing.insert(typing.end() - 2, ScreenshotStep(std::string("save-cyrillic-name-") + GetParam()));
        for (auto& step : typing)
            steps.push_back(step);
        steps.push_back([&] {
            if (!std::filesystem::exists(saved)) return false;
            savedBytes = FileBytes(saved);
            // One colour fewer on the strip, not saved: Open must bring both back from the file.
            Command(form, I::mnDeleteColor);
            countAfterDelete = form.Strip().Model().Count();
            ClickControl(form.Control(I::btOpenCollection)); // "save the changes?" is answered No
            return true;
        });
        for (auto& step : TypeIntoFileDialog(typed))
            steps.push_back(step);
        steps.push_back([&] {
            countAfterOpen = form.Strip().Model().Count();
            modifiedAfterOpen = form.Strip().Model().Modified;
            stripHint = form.Strip().HintOf(form.Strip().PaintBox());
            // Once more one colour fewer; the strip's Collection submenu brings them back.
            Command(form, I::mnDeleteColor);
            chooser = std::make_unique<TSubmenuChooser>(
                form.Menu(I::CollectionPopupMenu), typed + L".col",
                ScreenshotStep(std::string("strip-collection-submenu-cyrillic-name-") + GetParam()));
            RightClickControl(form.Strip().PaintBox());
            return true;
        });
        steps.push_back([&] {
            if (!chooser->Clicked() || TPopupWatcher::AnyOpen() || form.Strip().Model().Count() != 2)
                return false;
            modifiedAfterSubmenu = form.Strip().Model().Modified;
            ClickControl(form.Control(I::CollectionManagerSpeedButton));
            return true;
        });
        // The organizer names the file whole in its caption.
        steps.push_back([&] {
            if (!Organizer()) return false;
            organizerCaption = WideWindowText(Organizer());
            return true;
        });
        steps.push_back(ScreenshotStep(std::string("organizer-cyrillic-name-") + GetParam()));
        // The organizer's Collections submenu opens the file too: one colour fewer on the strip,
        // then the name chosen there with the mouse.
        steps.push_back([&] {
            Command(form, I::mnDeleteColor);
            if (form.Strip().Model().Count() != 1) return false;
            organizerChooser = std::make_unique<TSubmenuChooser>(
                nullptr, typed,
                ScreenshotStep(std::string("organizer-collections-submenu-cyrillic-name-") + GetParam()));
            ClickControl(FindNamed(Organizer(), "OpenDropButton"));
            return true;
        });
        steps.push_back([&] {
            if (!organizerChooser->Clicked() || TPopupWatcher::AnyOpen() || form.Strip().Model().Count() != 2)
                return false;
            modifiedAfterOrganizer = form.Strip().Model().Modified;
            return true;
        });
        steps.push_back([&] {
            PostMessageA(Organizer(), WM_CLOSE, 0, 0);
            return true;
        });
        steps.push_back([&] { return !Organizer(); });
        Run(form, steps, {5, true, 3000});
        ASSERT_TRUE(chooser);
        submenuEntries = chooser->Entries();
        chooser.reset();
        ASSERT_TRUE(organizerChooser);
        organizerEntries = organizerChooser->Entries();
        organizerChooser.reset();
    }
    // The same colours as the default collection the window started with, written the same way.
    EXPECT_FALSE(savedBytes.empty());
    EXPECT_EQ(savedBytes, FileBytes(std::filesystem::path(folder.File("default.col"))));
    EXPECT_EQ(countAfterDelete, 1u);
    EXPECT_EQ(countAfterOpen, 2u);
    EXPECT_FALSE(modifiedAfterOpen);
    EXPECT_EQ(stripHint, typed + L".col");
    // The folder's files in the strip's submenu (in the order of the disk), the name whole;
    // chosen, it opened.
    std::sort(submenuEntries.begin(), submenuEntries.end());
    EXPECT_EQ(submenuEntries, (std::vector<std::wstring>{L"default.col", typed + L".col"}));
    EXPECT_FALSE(modifiedAfterSubmenu);
    EXPECT_EQ(organizerCaption.substr(0, typed.size() + 3), typed + L" - ");
    // The organizer lists the names in name order, without the extension.
    EXPECT_EQ(organizerEntries, (std::vector<std::wstring>{L"default", typed}));
    EXPECT_FALSE(modifiedAfterOrganizer);
    ASSERT_TRUE(registry.ReadPath(kPluginRegistryKey, "PaletteFileName", stored));
    EXPECT_EQ(stored.native(), saved.native());
    // Older versions read the value as a string in the system's code page: the same bytes as
    // before where that page holds the name.
    std::string narrow;
    ASSERT_TRUE(registry.ReadString(kPluginRegistryKey, "PaletteFileName", narrow));
    if (GetACP() == 1251)
        EXPECT_EQ(SystemText(narrow), saved.native());
    else
        EXPECT_NE(SystemText(narrow), saved.native());
}

INSTANTIATE_TEST_SUITE_P(Languages, TStoredTextTest, testing::Values("English.ini", "Russian.ini"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });

} // namespace
