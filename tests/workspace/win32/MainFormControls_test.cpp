// No silent controls: every enabled button and menu entry of the main window is clicked in turn,
// and each click must change something the user sees (a caption, a check, a pressed or enabled
// state, a list, a popup menu, a message box, the end of the run), unless the list below says
// why it may not.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "MainWindowTest.h"
#include "WindowDriver.h"
#include "WorkspaceFixtures.h"
#include "collections/CollectionOrganizer.h"
#include "collections/ColorForms.h"
#include "engine/Stream.h"
#include "examples/TranslateExampleModel.h"
#include "workspace/ExperienceForms.h"
#include "workspace/LanguageForm.h"
#include "workspace/win32/MainForm.h"

namespace {

using I = TMainId;

// Enabled controls allowed to leave everything as it is, and why.
const std::map<I, const char*> kNoVisibleEffect = {
    {I::sbtFromImage2,
     "the right pane takes a tool only once it shows a processed image; the rules leave the "
     "button enabled before"},
    {I::rbtColor, "checked by default: choosing it again changes nothing"},
    {I::CopyColorMenuItem, "the colour goes to the clipboard, which the window does not show"},
    {I::sbtScale1, "actual size while the pane already shows 1:1"},
    {I::mnCancel, "closes the image menu; only while an example is recorded it records the closing click"},
    {I::sbtScale2, "actual size while the pane already shows 1:1 (synchronised panes follow each other)"},
};

// Closes every popup menu and every dialog of the process (the language, experience, colour and
// point-list dialogs, the open and save dialogs) as soon as they open (their loops hold the UI
// thread), and counts them.
class TPopupCloser {
  public:
    explicit TPopupCloser(HWND owner) : owner_(owner) {
        thread_ = std::thread([this] {
            HWND lastMenu = nullptr, lastDialog = nullptr;
            while (!stop_) {
                HWND menu = nullptr;
                EnumWindows(FindPopupMenu, reinterpret_cast<LPARAM>(&menu));
                if (menu && menu != lastMenu) {
                    ++count_;
                    PostMessageA(owner_, WM_CANCELMODE, 0, 0);
                }
                lastMenu = menu;
                HWND dialog = nullptr;
                EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&dialog));
                if (dialog && dialog != lastDialog) {
                    ++count_;
                    PostMessageA(dialog, WM_CLOSE, 0, 0);
                }
                lastDialog = dialog;
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
            }
        });
    }
    ~TPopupCloser() {
        stop_ = true;
        thread_.join();
    }
    int Count() const { return count_; }

  private:
    static BOOL CALLBACK FindDialog(HWND h, LPARAM lp) {
        DWORD process = 0;
        GetWindowThreadProcessId(h, &process);
        if (!IsWindowVisible(h) || process != GetCurrentProcessId()) return TRUE;
        const std::string name = NameOf(h);
        char cls[16] = {};
        GetClassNameA(h, cls, sizeof cls);
        // Message boxes are the answerer's.
        const bool fileDialog = std::string(cls) == "#32770" && TextOf(h) != "Chromira Plugin";
        if (fileDialog || name == kLanguageFormName || name == kColorFormName || name == kEditColListName ||
            name == kSaveExperienceFormName || name == kEditExperienceFormName ||
            name == kCollectionOrganizerName || name == kTranslateExampleFormName) {
            *reinterpret_cast<HWND*>(lp) = h;
            return FALSE;
        }
        return TRUE;
    }
    HWND owner_;
    std::atomic<bool> stop_{false};
    std::atomic<int> count_{0};
    std::thread thread_;
};

bool Clickable(const TComponentRow& row) {
    switch (row.kind) {
    case TComponentKind::Button:
    case TComponentKind::ToolButton:
    case TComponentKind::CheckBox:
    case TComponentKind::Radio:
        return true;
    case TComponentKind::Pane:
        return *row.caption != 0; // the panes' zoom and scale buttons
    case TComponentKind::MenuItem:
        return !row.Has(kRowNotInMenu);
    default:
        return false;
    }
}

// What the user sees of the window, and where the run stands.
struct TLook {
    std::vector<std::string> texts;
    std::vector<int> flags; // checked, enabled, visible, down per row
    std::vector<std::string> lists;
    int tools = 0, levels = 0, steps = 0, popups = 0;
    size_t boxes = 0;
    TModalResult result = TModalResult::None;
    bool operator==(const TLook&) const = default;
};

TLook LookOf(TMainForm& form, const TPopupCloser& popups, TBoxAnswerer& boxes) {
    TLook l;
    for (const TComponentRow& row : MainFormRows()) {
        const I id = static_cast<I>(row.id);
        const TFormComponent& c = form.Component(id);
        if (row.kind == TComponentKind::MenuItem) {
            l.texts.push_back(c.Caption());
            l.flags.push_back(form.EnabledAt(row.id));
            continue;
        }
        if (!row.Windowed() || !c.Handle()) continue;
        HWND h = c.Handle();
        l.texts.push_back(TextOf(h));
        l.flags.push_back((SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED) | (IsWindowEnabled(h) ? 2 : 0) |
                          (IsWindowVisible(h) ? 4 : 0) | (c.Down() ? 8 : 0));
        if (row.kind == TComponentKind::Combo) {
            std::string list = std::to_string(ComboSelection(h)) + ":";
            for (int i = 0; i < ComboCount(h); ++i)
                list += ComboText(h, i) + "|";
            l.lists.push_back(list);
        }
    }
    const TWorkflow& w = form.Workflow();
    l.tools = w.LeftTool * 16 + w.RightTool;
    l.levels = w.WhiteLevel * 16 + w.BlackLevel;
    l.steps = w.CurrentStep() * 1000 + w.ShownStep() + (w.Processed ? 500 : 0);
    l.popups = popups.Count();
    l.boxes = boxes.Count();
    l.result = form.ModalResult();
    return l;
}

struct TControlsTest : TMainWindowTest {
    void SetUp() override {
        CopyLanguageFiles({"English.ini"});
        WriteImage();
        UseLanguage();
        StoreEarlierRun();
    }
};

} // namespace

TEST_F(TControlsTest, EveryEnabledControlDoesSomethingVisible) {
    TMainForm form(Options());
    TPopupCloser popups(form.Handle());
    // The run ends with these two; everything else comes first, again and again while clicks
    // enable more.
    const std::vector<I> last = {I::btCancel, I::btOK};
    std::set<I> clicked;
    std::vector<std::string> silent, unbuiltEnabled;
    size_t lastIndex = 0;
    bool checkedUnbuilt = false;
    int settle = 0;
    TScript script([&] {
        if (!form.Shown() || ++settle < 5) return false;
        if (!checkedUnbuilt) {
            // What waits for its window is disabled from the start.
            for (I id : UnbuiltComponents())
                if (form.EnabledAt(RowIndex(id))) unbuiltEnabled.push_back(MainRow(id).name);
            checkedUnbuilt = true;
        }
        // The next enabled, visible, clickable control not clicked yet (the hook has refreshed
        // the enabling rules for this tick's message).
        std::optional<I> next;
        for (const TComponentRow& row : MainFormRows()) {
            const I id = static_cast<I>(row.id);
            if (!Clickable(row) || clicked.count(id) || std::count(last.begin(), last.end(), id)) continue;
            if (!form.EnabledAt(row.id)) continue;
            if (row.Windowed() && !IsWindowVisible(form.Control(id))) continue;
            next = id;
            break;
        }
        if (!next) {
            if (lastIndex == last.size()) return true;
            if (!form.EnabledAt(RowIndex(last[lastIndex]))) return false; // OK waits for the processed image
            next = last[lastIndex++];
        }
        clicked.insert(*next);
        const TComponentRow& row = MainRow(*next);
        const TLook before = LookOf(form, popups, boxes);
        if (row.kind == TComponentKind::MenuItem)
            SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(form.Component(*next).CommandId(), 0), 0);
        else
            SendMessageA(form.Control(*next), BM_CLICK, 0, 0);
        // A message box or popup menu is counted on its thread before the click returns.
        const bool changed = !(LookOf(form, popups, boxes) == before);
        if (!changed && !kNoVisibleEffect.count(*next)) silent.push_back(row.name);
        return form.ModalResult() != TModalResult::None;
    });
    const TModalResult result = form.ShowModal();
    EXPECT_EQ(result, TModalResult::Ok);
    EXPECT_TRUE(silent.empty()) << "clicked without a visible effect: " << testing::PrintToString(silent);
    EXPECT_TRUE(unbuiltEnabled.empty()) << testing::PrintToString(unbuiltEnabled);
    // The run reached the controls that need a processed image and a second step.
    for (I id : {I::sbtStart,
                 I::sbtReplaceImage,
                 I::btBack,
                 I::btForward,
                 I::sbtHand2,
                 I::sbtZoomIn2,
                 I::mnLevelDeep,
                 I::mnOtherExamples,
                 I::mnLanguage,
                 I::btExamples,
                 I::btHelp,
                 I::btCancel,
                 I::btOK,
                 I::btAddColor,
                 I::btEditColor,
                 I::btDeleteColor,
                 I::btOpenCollection,
                 I::btSaveCollectionAs,
                 I::btEditWhiteSheet,
                 I::btEditBlackPaint,
                 I::mnAddColor})
        EXPECT_TRUE(clicked.count(id)) << MainRow(id).name;
    for (I id : UnbuiltComponents())
        EXPECT_FALSE(clicked.count(id)) << MainRow(id).name;
}
