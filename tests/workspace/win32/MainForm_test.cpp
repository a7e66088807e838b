// The main window in process: start-up on fixture exchange files, its components, texts and
// layout, the settings on the window's controls, OK and Cancel.
#include "workspace/win32/MainForm.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "MainWindowTest.h"
#include "WindowDriver.h"
#include "WorkspaceFixtures.h"
#include "engine/Stream.h"
#include "workspace/Layout.h"

namespace {

std::vector<uint8_t> SettingsBlock(const char* signature, const TSettingsBlob& blob) {
    TMemoryStream s;
    s.WriteU32(8);
    s.Write(signature, 8);
    s.WriteU32(28);
    WriteSettingsRecord(s, blob);
    return s.Bytes();
}

struct TMainFormTest : TMainWindowTest {
    // No settings stored: the first run.
    void SetUp() override {
        folder.Write("Language/Russian.ini", LanguageFileText("ru", 1049));
        CopyLanguageFiles({"English.ini"});
        WriteImage();
    }
    void UseEnglish() { UseLanguage(); }
    void StoreSettings(const char* signature, const TSettingsBlob& blob) {
        auto b = SettingsBlock(signature, blob);
        registry.WriteInteger(kPluginRegistryKey, kConfigSettingsSizeValue, static_cast<int32_t>(b.size()));
        registry.WriteBinary(kPluginRegistryKey, kConfigSettingsValue, b);
    }
    // Shows the window and runs `check` once it is up and no message box is pending; the check
    // may leave the window open (false) to be called again.
    TModalResult Run(TMainForm& form, std::function<bool()> check, int settleTicks = 5) {
        int ticks = 0;
        TScript script([&] {
            if (!form.Shown() || ++ticks < settleTicks) return false;
            if (!check()) return false;
            if (form.ModalResult() == TModalResult::None) form.Close(TModalResult::Cancel);
            return true;
        });
        return form.ShowModal();
    }
    static bool IsChecked(HWND h) { return SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED; }
};

BOOL CALLBACK CountForm(HWND h, LPARAM lp) {
    char cls[32] = {};
    GetClassNameA(h, cls, sizeof cls);
    if (std::string(cls) == "TMainForm") ++*reinterpret_cast<size_t*>(lp);
    return TRUE;
}

size_t CountForms() {
    size_t n = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountForm, reinterpret_cast<LPARAM>(&n));
    return n;
}

} // namespace

TEST_F(TMainFormTest, FirstRunShowsDefaultsAndAsksTheIntroduction) {
    std::string caption, levelWhite, cancel, start, group, undo, firstPoint;
    bool whiteBrightness = false, colorOnly = false, sync = true, okEnabled = true;
    int whitePoints = 0;
    {
        TMainForm form(Options());
        EXPECT_TRUE(form.State().FirstRun);
        Run(form, [&] {
            if (boxes.Count() == 0) return false; // the question comes through a posted message
            caption = TextOf(form.Handle());
            levelWhite = TextOf(form.Control(TMainId::btWhiteLevel));
            cancel = TextOf(form.Control(TMainId::btCancel));
            start = form.Component(TMainId::sbtStart).Caption();
            group = TextOf(form.Control(TMainId::grbWhitePoint));
            whiteBrightness = IsChecked(form.Control(TMainId::rbtWhiteColorBrightness));
            colorOnly = IsChecked(form.Control(TMainId::rbtColor));
            sync = IsChecked(form.Control(TMainId::chbSynchronize));
            okEnabled = IsWindowEnabled(form.Control(TMainId::btOK));
            HWND points = form.Control(TMainId::cmbWhitePoints);
            whitePoints = static_cast<int>(SendMessageA(points, CB_GETCOUNT, 0, 0));
            char text[128] = {};
            SendMessageA(points, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
            firstPoint = text;
            SendMessageA(form.Control(TMainId::cmbUndo), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
            undo = text;
            return true;
        });
    }
    // The question once, with Messages 32, an empty line and Messages 34 of the Russian file.
    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{"ru 32\n\nru 34"});
    EXPECT_EQ(caption, "Chromira Plugin 3.2.0, RGB");
    EXPECT_EQ(levelWhite, "soft");
    EXPECT_EQ(cancel, "ru 35");
    EXPECT_EQ(start, "ru 70");
    EXPECT_EQ(group, "ru 83");
    EXPECT_TRUE(whiteBrightness);
    EXPECT_TRUE(colorOnly);
    EXPECT_FALSE(sync);
    EXPECT_FALSE(okEnabled); // nothing processed yet
    EXPECT_EQ(whitePoints, 2);
    EXPECT_EQ(firstPoint.rfind("ru 16 ", 0), 0u) << firstPoint;
    EXPECT_EQ(undo, "ru 21");
    // Shutdown kept the settings and the point lists.
    int32_t size = 0;
    ASSERT_TRUE(registry.ReadInteger(kPluginRegistryKey, kConfigSettingsSizeValue, size));
    EXPECT_EQ(size, 44);
    EXPECT_TRUE(folder.Exists("PointsWhite.pcl"));
    EXPECT_TRUE(folder.Exists("PointsBlack.pcl"));
}

TEST_F(TMainFormTest, AnotherSignatureAsksNothing) {
    UseEnglish();
    TSettingsBlob blob;
    blob.WhiteLevel = kLevelDeep;
    StoreSettings("QZPLUGIX", blob);
    std::string level;
    {
        TMainForm form(Options());
        EXPECT_FALSE(form.State().FirstRun);
        Run(
            form,
            [&] {
                level = TextOf(form.Control(TMainId::btWhiteLevel));
                return true;
            },
            15);
    }
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(level, "soft"); // defaults, not the stored record
}

TEST_F(TMainFormTest, StoredSettingsGoToTheControlsAndBack) {
    UseEnglish();
    TSettingsBlob blob;
    blob.WhiteLevel = kLevelDeep;
    blob.BlackLevel = kLevelNone;
    blob.WhiteColor = true;
    blob.WhiteColorBrightness = false;
    blob.Synchronize = true;
    blob.Autocorrection = true;
    blob.BlackPoint = 1;
    blob.PlaySpeed = 7;
    StoreSettings("QZPLUGIN", blob);
    std::string white, black, whiteAfter, cancel, brightness;
    bool whiteColor = false, sync = false, autoc = false;
    int blackSel = -1;
    {
        TMainForm form(Options());
        Run(form, [&] {
            white = TextOf(form.Control(TMainId::btWhiteLevel));
            black = TextOf(form.Control(TMainId::btBlackLevel));
            whiteColor = IsChecked(form.Control(TMainId::rbtWhiteColor));
            sync = IsChecked(form.Control(TMainId::chbSynchronize));
            autoc = IsChecked(form.Control(TMainId::chbAutocorrection));
            blackSel =
                static_cast<int>(SendMessageA(form.Control(TMainId::cmbBlackPoints), CB_GETCURSEL, 0, 0));
            cancel = TextOf(form.Control(TMainId::btCancel));
            brightness = TextOf(form.Control(TMainId::rbtColorBrightness));
            // The level menu's "mean" entry for the white level, as the menu would send it.
            HMENU levels = form.Menu(TMainId::LevelPopupMenu);
            EXPECT_EQ(GetMenuItemCount(levels), 5);
            SendMessageA(form.Handle(), WM_COMMAND, GetMenuItemID(levels, 3), 0);
            whiteAfter = TextOf(form.Control(TMainId::btWhiteLevel));
            // The user switches Synchronize off.
            SendMessageA(form.Control(TMainId::chbSynchronize), BM_CLICK, 0, 0);
            return true;
        });
        EXPECT_FALSE(form.State().FirstRun);
    }
    EXPECT_EQ(white, "deep");
    EXPECT_EQ(black, "none");
    EXPECT_EQ(whiteAfter, "mean");
    EXPECT_TRUE(whiteColor);
    EXPECT_TRUE(sync);
    EXPECT_TRUE(autoc);
    EXPECT_EQ(blackSel, 1);
    EXPECT_EQ(cancel, "Cancel");
    EXPECT_EQ(brightness, "color && brightness");
    EXPECT_EQ(boxes.Count(), 0u);

    // What shutdown wrote: the controls' values, the playback speed kept.
    TSettingsBlob stored;
    bool firstRun = false;
    ASSERT_TRUE(LoadSettings(registry, stored, firstRun));
    EXPECT_EQ(stored.WhiteLevel, kLevelMean);
    EXPECT_EQ(stored.BlackLevel, kLevelNone);
    EXPECT_TRUE(stored.WhiteColor);
    EXPECT_FALSE(stored.Synchronize);
    EXPECT_TRUE(stored.Autocorrection);
    EXPECT_EQ(stored.BlackPoint, 1);
    EXPECT_EQ(stored.PlaySpeed, 7);
}

TEST_F(TMainFormTest, MissingLanguageFileTakesTheRussianOne) {
    registry.WriteString(kPluginRegistryKey, "LanguageFileName", "Klingon.ini");
    StoreSettings("QZPLUGIN", TSettingsBlob{});
    std::string cancel, manager, managerHint, zoomHint;
    {
        TMainForm form(Options());
        Run(form, [&] {
            cancel = TextOf(form.Control(TMainId::btCancel));
            manager = TextOf(form.Control(TMainId::CollectionManagerSpeedButton));
            managerHint = form.Component(TMainId::CollectionManagerSpeedButton).Hint();
            zoomHint = form.Component(TMainId::sbtZoomIn1).Hint();
            return true;
        });
    }
    EXPECT_EQ(cancel, "ru 35");
    // Texts by Tag come from section "Common".
    EXPECT_EQ(manager, "ru Manager");
    EXPECT_EQ(managerHint, "ru manager hint");
    EXPECT_EQ(zoomHint, "ru 61");
}

TEST_F(TMainFormTest, PlacedOverTheHostNeverBelowTheMinimum) {
    UseEnglish();
    StoreSettings("QZPLUGIN", TSettingsBlob{});
    const TSize minimum = MinimumWindowSize();
    struct TCase {
        RECT host;
        RECT expected;
    };
    const TCase cases[] = {
        {{30, 40, 430, 340}, {30, 40, 30 + minimum.width, 40 + minimum.height}},
        {{0, 0, 1280, 1024}, {0, 0, 1280, 1024}},
        {{10, 5, 1210, 905}, {10, 5, 1210, 905}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.host.right - c.host.left << "x" << c.host.bottom - c.host.top);
        THostWindow host(c.host.left, c.host.top, c.host.right - c.host.left, c.host.bottom - c.host.top);
        TMainForm form(Options(host.Handle()));
        RECT window{}, client{}, paint{}, panel1{}, panel2{}, bottom{};
        Run(form, [&] {
            GetWindowRect(form.Handle(), &window);
            GetClientRect(form.Handle(), &client);
            GetClientRect(form.Control(TMainId::PaintBox1), &paint);
            GetWindowRect(form.Control(TMainId::PaintBox1), &panel1);
            GetWindowRect(form.Control(TMainId::PaintBox2), &panel2);
            GetWindowRect(form.Control(TMainId::BottomPanel), &bottom);
            return true;
        });
        EXPECT_EQ(window.left, c.expected.left);
        EXPECT_EQ(window.top, c.expected.top);
        EXPECT_EQ(window.right, c.expected.right);
        EXPECT_EQ(window.bottom, c.expected.bottom);
        // The panes share the client width by the rule, the second 8 pixels right of the first's bar.
        const int b = GetSystemMetrics(SM_CXVSCROLL);
        EXPECT_EQ(paint.right, (client.right - 32 - 2 * b) / 2);
        EXPECT_EQ(panel2.left - panel1.right, b + 8);
        EXPECT_EQ(panel1.bottom + b + 8, bottom.top);
    }
}

TEST_F(TMainFormTest, EveryComponentCarriesItsName) {
    UseEnglish();
    StoreSettings("QZPLUGIN", TSettingsBlob{});
    std::map<std::string, HWND> names;
    std::vector<std::string> wrong;
    std::string formName;
    {
        TMainForm form(Options());
        Run(form, [&] {
            formName = NameOf(form.Handle());
            for (auto& [n, h] : NamedDescendants(form.Handle()))
                names.emplace(n, h);
            // Every window of the table under its own name, and the form's handle for it.
            for (const TComponentRow& row : MainFormRows()) {
                if (!row.Windowed()) continue;
                auto it = names.find(row.name);
                if (it == names.end() || it->second != form.Control(static_cast<TMainId>(row.id)))
                    wrong.push_back(row.name);
            }
            return true;
        });
    }
    EXPECT_EQ(formName, "MainForm");
    EXPECT_TRUE(wrong.empty()) << testing::PrintToString(wrong);
}

TEST_F(TMainFormTest, CancelAsksOnlyAfterProcessing) {
    UseEnglish();
    StoreSettings("QZPLUGIN", TSettingsBlob{});
    {
        // Before any Start: closes at once, without a question.
        TMainForm form(Options());
        TModalResult r = Run(form, [&] {
            PostMessageA(form.Control(TMainId::btCancel), BM_CLICK, 0, 0);
            return form.ModalResult() != TModalResult::None;
        });
        EXPECT_EQ(r, TModalResult::Cancel);
        EXPECT_EQ(boxes.Count(), 0u);
    }
    {
        TMainForm form(Options());
        form.Workflow().Processed = true;
        int phase = 0;
        TModalResult r = Run(form, [&] {
            if (phase == 0) {
                SendMessageA(form.Control(TMainId::btCancel), BM_CLICK, 0, 0); // answered No: stays open
                EXPECT_EQ(form.ModalResult(), TModalResult::None);
                boxes.SetButton(IDYES);
                phase = 1;
                return false;
            }
            SendMessageA(form.Control(TMainId::btCancel), BM_CLICK, 0, 0);
            return true;
        });
        EXPECT_EQ(r, TModalResult::Cancel);
        ASSERT_EQ(boxes.Count(), 2u);
        EXPECT_EQ(boxes.Texts()[0], "The processed image will be lost. Do you really want to cancel?");
    }
}

TEST_F(TMainFormTest, OkWritesTheResultIntoTheExchangeFile) {
    UseEnglish();
    StoreSettings("QZPLUGIN", TSettingsBlob{});
    const auto before = ExchangeBytes(40, 30);
    TModalResult r;
    {
        TMainForm form(Options());
        EXPECT_FALSE(IsWindowEnabled(form.Control(TMainId::btOK)));
        // A processed image: every byte inverted.
        for (uint8_t& b : form.Workflow().Result.pixels)
            b = static_cast<uint8_t>(255 - b);
        form.Workflow().Processed = true;
        form.Workflow().History.SetShownStep(1);
        r = Run(form, [&] {
            if (!IsWindowEnabled(form.Control(TMainId::btOK))) return false;
            SendMessageA(form.Control(TMainId::btOK), BM_CLICK, 0, 0);
            return true;
        });
    }
    EXPECT_EQ(r, TModalResult::Ok);
    std::ifstream in(folder.File("image.tmp"), std::ios::binary);
    std::vector<uint8_t> after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 36, after.begin())); // magic and header
    for (size_t i = 36; i < after.size(); ++i)
        ASSERT_EQ(after[i], 255 - before[i]) << i;
}

TEST_F(TMainFormTest, NoImageNoWindow) {
    folder.WriteBytes("cmyk.tmp", ExchangeBytes(4, 4, 4));
    const std::vector<std::vector<std::string>> cases = {
        {}, {folder.File("none.tmp")}, {folder.File("cmyk.tmp")}};
    for (const auto& args : cases) {
        TMainFormOptions o = Options();
        o.args = args;
        const size_t windows = CountForms();
        EXPECT_EQ(RunWorkspace(o), 0x8007000Eu);
        const size_t after = CountForms();
        EXPECT_EQ(after, windows); // the window made for it is gone again
    }
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_FALSE(registry.Contains(kPluginRegistryKey, kConfigSettingsValue)); // nothing written back
}

namespace {

void MouseTo(HWND box, int x, int y) {
    POINT p{x, y};
    ClientToScreen(box, &p);
    SetCursorPos(p.x, p.y);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, static_cast<DWORD>((p.x * 65536LL + sw - 1) / sw),
                static_cast<DWORD>((p.y * 65536LL + sh - 1) / sh), 0, 7);
}

} // namespace

// The option panel's region buttons choose the left pane's tool; a drag on the pane draws the
// region. TINTGATE_SCREENSHOT_IMAGE names another exchange file and TINTGATE_SCREENSHOT_SECONDS
// keeps the window up for a screenshot.
TEST_F(TMainFormTest, RegionButtonsDrawOnTheLeftPane) {
    UseEnglish();
    StoreSettings("QZPLUGIN", TSettingsBlob{});
    folder.WriteBytes("large.tmp", ExchangeBytes(320, 240));
    TMainFormOptions o = Options();
    o.args = {folder.File("large.tmp")};
    const char* image = std::getenv("TINTGATE_SCREENSHOT_IMAGE");
    const char* hold = std::getenv("TINTGATE_SCREENSHOT_SECONDS");
    if (image) o.args = {image};
    THostWindow host(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    o.host = host.Handle();
    TMainForm form(o);
    const int w = form.Workflow().Initial.width, h = form.Workflow().Initial.height;
    // Button, then the drag in image fractions.
    struct TDraw {
        TMainId button;
        double x0, y0, x1, y1;
    };
    const TDraw draws[] = {
        {TMainId::sbtRefWhiteV, 0.05, 0.05, 0.2, 0.15},   {TMainId::sbtRefBlackV, 0.70, 0.80, 0.85, 0.92},
        {TMainId::sbtRefGrayV, 0.40, 0.10, 0.55, 0.22},   {TMainId::sbtRefRegionV, 0.30, 0.55, 0.45, 0.70},
        {TMainId::sbtRefRegionV, 0.60, 0.35, 0.72, 0.50},
    };
    std::vector<std::function<void()>> steps;
    HWND box = form.Control(TMainId::PaintBox1);
    for (const TDraw& d : draws) {
        steps.push_back([&form, d] { SendMessageA(form.Control(d.button), BM_CLICK, 0, 0); });
        steps.push_back(
            [box, d, w, h] { MouseTo(box, static_cast<int>(d.x0 * w), static_cast<int>(d.y0 * h)); });
        steps.push_back([] { mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 7); });
        steps.push_back([box, d, w, h] {
            MouseTo(box, static_cast<int>((d.x0 + d.x1) / 2 * w), static_cast<int>((d.y0 + d.y1) / 2 * h));
        });
        steps.push_back(
            [box, d, w, h] { MouseTo(box, static_cast<int>(d.x1 * w), static_cast<int>(d.y1 * h)); });
        steps.push_back([] { mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 7); });
    }
    // Point at a pixel for the read-out, then hold for the screenshot if asked.
    steps.push_back([box, w, h] { MouseTo(box, w / 2, h / 3); });
    const DWORD holdMs = hold ? static_cast<DWORD>(std::atoi(hold)) * 1000 : 0;
    DWORD heldSince = 0;
    size_t next = 0;
    bool deleteEnabled = false;
    std::string x;
    Run(form, [&] {
        if (next < steps.size()) {
            steps[next++]();
            return false;
        }
        if (!heldSince) {
            heldSince = GetTickCount();
            deleteEnabled = IsWindowEnabled(form.Control(TMainId::sbtDeleteAll));
            x = TextOf(form.Control(TMainId::lbXPosValue));
        }
        return GetTickCount() - heldSince >= holdMs;
    });
    const TRefRegionList& regions = form.Workflow().Regions;
    ASSERT_EQ(regions.Count(), 5);
    std::multiset<int> kinds;
    for (int i = 0; i < regions.Count(); ++i)
        kinds.insert(regions[i]->kind);
    EXPECT_EQ(kinds,
              (std::multiset<int>{kRegionBlack, kRegionWhite, kRegionGray, kRegionColor, kRegionColor}));
    EXPECT_EQ(form.Workflow().LeftTool, kToolRegion);
    EXPECT_TRUE(deleteEnabled);
    EXPECT_EQ(x, std::to_string(w / 2));
    // Both white and black regions: no automatic detection to offer.
    EXPECT_FALSE(IsWindowEnabled(form.Control(TMainId::chbAutocorrection)));
}

TEST_F(TMainFormTest, IntroductionAnsweredYesOpensHelpAndTheWindowStillCloses) {
    boxes.SetButton(IDYES);
    TModalResult r;
    {
        TMainForm form(Options());
        r = Run(
            form, [&] { return boxes.Count() > 0; }, 10);
    }
    EXPECT_EQ(r, TModalResult::Cancel);
    EXPECT_EQ(boxes.Count(), 1u);
}
