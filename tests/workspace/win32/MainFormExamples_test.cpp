// Recording and playing examples in the workspace window: a correction recorded through the
// real pointer plays back to the same image and state, the Master's buttons, real input blocked
// while playing, Escape's question, the notes' window, the language chooser, the missing and bad
// built-in examples, and the hint program started for another image. The decisions themselves
// are pinned without a window (tests/examples/Player_test.cpp).
#include "workspace/win32/MainForm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "collections/PointList.h"
#include "examples/ExampleSnapshot.h"
#include "forms/MessageFormat.h"
#include "settings/SettingsRecord.h"
#include "workspace/ExperienceForms.h"

#include "MainWindowTest.h"
#include "ShownTexts.h"
#include "StepRun.h"
#include "WindowDriver.h"
#include "WorkspaceFixtures.h"
#include "localization/Language.h"
#include "localization/LanguageChoice.h"

namespace {

using I = TMainId;
using M = TMasterId;

struct TExamplesWindowTest : TMainWindowTest {
    THostWindow host{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};

    void SetUp() override {
        CopyLanguageFiles({"English.ini", "Russian.ini"});
        WriteImage(160, 120);
        UseLanguage();
        StoreEarlierRun();
    }
    TMainFormOptions Options() { return TMainWindowTest::Options(host.Handle()); }
    // Runs the steps once the window is up (each returns true when done), then closes it. A step
    // that waits too long fails the test instead of holding it.
    static void Run(TMainForm& form, std::vector<std::function<bool()>> steps, int maxTicks = 4000) {
        TMainWindowTest::Run(form, std::move(steps), {5, true, maxTicks});
    }
    static POINT Centre(HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static void Press(bool down) {
        mouse_event(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP, 0, 0, 0, 7);
    }
    static void MasterClick(TMainForm& form, M id) {
        SendMessageA(form.Master().Control(id), BM_CLICK, 0, 0);
    }
    static std::vector<int32_t> RegionRect(TMainForm& form) {
        std::vector<int32_t> out;
        for (int i = 0; i < form.Workflow().Regions.Count(); ++i) {
            const auto* r = form.Workflow().Regions.Items(i);
            const TRect rect = r->Rect();
            out.insert(out.end(),
                       {static_cast<int32_t>(r->kind), rect.left, rect.top, rect.right, rect.bottom});
        }
        return out;
    }
    std::string Message(int n) { return Language().GetSectionMessage("Messages", n); }
};

// The example matches the window's image.
void MatchImage(TMainForm& form) {
    TPluginExample& e = form.Example();
    const TBgrImage& image = form.Workflow().Initial;
    e.ImageInfo.Width = image.width;
    e.ImageInfo.Height = image.height;
    e.ImageInfo.Checksum = static_cast<int32_t>(HostImageChecksum(image));
}

// A snapshot of the window's own state, so that the example restores what is there.
void TakeSnapshot(TMainForm& form) {
    TWorkspaceState& s = form.State();
    ASSERT_TRUE(WriteExampleSnapshot(form.Example(), s.Settings, s.Workflow.WhitePoints,
                                     s.Workflow.BlackPoints, s.Strip.List()));
}

// A white point region drawn through the option panel's button and a drag on the pane, then Start,
// all with the real pointer while the Master records; the saved show then plays back to the same
// result image, regions and history.
TEST_F(TExamplesWindowTest, RecordedCorrectionPlaysBackToTheSameResult) {
    TMainForm form(Options());
    const std::string show = folder.File("recorded.epf");
    form.Master().FileDialog = [&](bool) { return show; };
    HWND box = form.Control(I::PaintBox1);
    POINT boxOrigin{0, 0};
    std::vector<uint8_t> recordedResult;
    std::vector<int32_t> recordedRegions;
    int recordedEntries = 0;
    size_t recordedCommands = 0;
    std::string captionAfterSave;
    auto pointAt = [](POINT p) {
        MouseAt(p.x, p.y);
        return true;
    };
    Run(form, {
                  [&] {
                      form.Master().ShowMaster();
                      MasterClick(form, M::btRecord);
                      ClientToScreen(box, &boxOrigin);
                      return form.Recording() && form.Master().RecordDown();
                  },
                  [&] { return pointAt(Centre(form.Control(I::sbtRefWhiteV))); },
                  [&] {
                      Press(true);
                      return true;
                  },
                  [&] {
                      Press(false);
                      return true;
                  },
                  [&] {
                      return pointAt({boxOrigin.x + 20, boxOrigin.y + 15});
                  },
                  [&] {
                      Press(true);
                      return true;
                  },
                  [&] {
                      return pointAt({boxOrigin.x + 50, boxOrigin.y + 35});
                  },
                  [&] {
                      return pointAt({boxOrigin.x + 70, boxOrigin.y + 45});
                  },
                  [&] {
                      Press(false);
                      return true;
                  },
                  [&] { return form.Workflow().Regions.Count() == 1; },
                  [&] { return pointAt(Centre(form.Control(I::sbtStart))); },
                  [&] {
                      Press(true);
                      return true;
                  },
                  [&] {
                      Press(false);
                      return true;
                  },
                  [&] { return form.Workflow().Processed; },
                  [&] {
                      MasterClick(form, M::btStop);
                      recordedResult = form.Workflow().Result.pixels;
                      recordedRegions = RegionRect(form);
                      recordedEntries = form.Workflow().History.EntryCount();
                      recordedCommands = static_cast<size_t>(form.Example().Count());
                      // Stopped: Save as is offered, and the show goes to the file the dialog names.
                      EXPECT_FALSE(form.Recording());
                      EXPECT_TRUE(IsWindowEnabled(form.Master().Control(M::btSaveAs)));
                      EXPECT_TRUE(form.Master().Modified);
                      MasterClick(form, M::btSaveAs);
                      EXPECT_FALSE(form.Master().Modified);
                      captionAfterSave = TextOf(form.Master().Handle());
                      // The file as read back is what plays.
                      form.Example().Clear();
                      EXPECT_TRUE(form.Example().LoadFromFile(show));
                      EXPECT_EQ(static_cast<size_t>(form.Example().Count()), recordedCommands);
                      MasterClick(form, M::btPlay);
                      return true;
                  },
                  [&] { return !form.Playing(); },
              });
    EXPECT_EQ(captionAfterSave, "Master: recorded.epf");
    // Two clicks and a drag: move + click + pause twice, and move + down, move + up, pause.
    ASSERT_EQ(recordedCommands, 2u * 3 + 5);
    const auto* first = static_cast<const TMouseCommand*>(form.Example().Items(1));
    EXPECT_EQ(first->Action, kActLButtonClick);
    EXPECT_EQ(first->Anchor, snOptionPanel);
    const auto* down = static_cast<const TMouseCommand*>(form.Example().Items(4));
    EXPECT_EQ(down->Action, kActLButtonDown);
    EXPECT_EQ(down->Anchor, snImage1);
    EXPECT_EQ(form.Example().Header.ReferenceWidth, form.AnchorGeometry().OptionPanelWidth());

    EXPECT_EQ(form.PlayIndex(), static_cast<int32_t>(recordedCommands));
    EXPECT_TRUE(form.Workflow().Processed);
    EXPECT_EQ(RegionRect(form), recordedRegions);
    EXPECT_EQ(form.Workflow().History.EntryCount(), recordedEntries);
    EXPECT_TRUE(form.Workflow().Result.pixels == recordedResult) << "the played result differs";
    EXPECT_NE(recordedResult, form.Workflow().Initial.pixels);
    // The Master started it: it shows itself again and no end message is shown.
    EXPECT_TRUE(form.Master().Visible());
    EXPECT_FALSE(form.Master().Playing);
    EXPECT_EQ(boxes.Count(), 0u);
    // Playing restored the snapshot: the user's collection and settings are not written at exit.
    EXPECT_FALSE(form.State().SaveOnExit);
}

// Real clicks are blocked while the show plays; Escape asks message 31, and No plays on to the end
// and to message 28 (started from the main window).
TEST_F(TExamplesWindowTest, RealInputIsBlockedAndEscapeAnsweredNoPlaysOn) {
    TMainForm form(Options());
    TPluginExample& e = form.Example();
    TakeSnapshot(form);
    MatchImage(form);
    e.AddDelay(600);
    e.AddDelay(600);
    const TPaneTool toolBefore = form.Workflow().LeftTool;
    std::thread hand;
    Run(form, {
                  [&] {
                      form.StartPlayback(true);
                      EXPECT_TRUE(form.Playing());
                      const POINT hand1 = Centre(form.Control(I::sbtHand1));
                      hand = std::thread([hand1] {
                          // During the first pause: a real click (no extra information) and Escape.
                          std::this_thread::sleep_for(std::chrono::milliseconds(150));
                          SetCursorPos(hand1.x, hand1.y);
                          mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
                          mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
                          keybd_event(VK_ESCAPE, 0, 0, 0);
                          keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
                      });
                      return true;
                  },
                  [&] { return !form.Playing() && boxes.Count() >= 2; },
              });
    hand.join();
    EXPECT_EQ(form.Workflow().LeftTool, toolBefore);
    EXPECT_EQ(form.PlayIndex(), 2);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{Message(31), Message(28)}));
}

// A recorded click whose point lies off the screen or on a window that is not the workspace's is
// not played: the demonstration stops and says which step, and the pointer stays where it was.
TEST_F(TExamplesWindowTest, AClickOutsideTheWorkspaceStopsThePlaybackNamingTheStep) {
    struct TCase {
        const char* what;
        uint8_t anchor;
        TShowPoint point;
    } const cases[] = {
        {"left of the screen", snOkCancelPanel, {-5000, 4}},
        {"below the screen", snOkCancelPanel, {4, 5000}},
        // With no dialog open a dialog's point counts from the screen's corner.
        {"on a window that is not the workspace's", snDialog, {3, 3}},
    };
    // Another program's window over the screen's corner.
    THostWindow other(0, 0, 40, 40);
    SetWindowPos(other.Handle(), HWND_TOPMOST, 0, 0, 40, 40, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = boxes.Count();
        TMainForm form(Options());
        TPluginExample& e = form.Example();
        TakeSnapshot(form);
        MatchImage(form);
        e.AddDelay(10);
        TMouseCommand click;
        click.Action = kActLButtonClick;
        click.Anchor = c.anchor;
        click.X = c.point.x;
        click.Y = c.point.y;
        e.AddAction(click);
        e.AddDelay(10);
        POINT pointer{}, after{};
        Run(form, {
                      [&] {
                          SetCursorPos(300, 300);
                          GetCursorPos(&pointer);
                          form.StartPlayback(false);
                          return true;
                      },
                      [&] { return !form.Playing() && boxes.Count() > before; },
                      [&] {
                          GetCursorPos(&after);
                          return true;
                      },
                  });
        EXPECT_EQ(after.x, pointer.x);
        EXPECT_EQ(after.y, pointer.y);
        EXPECT_EQ(form.PlayIndex(), 1);
        const std::vector<std::string> texts = boxes.Texts();
        ASSERT_EQ(texts.size(), before + 1);
        EXPECT_EQ(texts.back(), FormatMessageText(Message(136), {"2"}));
    }
}

// A note shows in its pop-up 10 pixels right of the pointer for its time, at most 200 pixels wide.
TEST_F(TExamplesWindowTest, NoteShowsBesideThePointer) {
    TMainForm form(Options());
    TPluginExample& e = form.Example();
    TakeSnapshot(form);
    MatchImage(form);
    e.AddLanguage("English");
    e.AddLanguage("Russian");
    e.SetCurrentLanguage(0);
    e.InsertNote(1500, "Draw a rectangle on a white part of the image, then press Start.", e.Count());
    std::atomic<bool> seen{false};
    RECT hintRect{};
    POINT pointer{};
    std::thread watcher;
    Run(form, {
                  [&] {
                      SetCursorPos(300, 300);
                      form.StartPlayback(false);
                      watcher = std::thread([&] {
                          WaitFor([&] {
                              HWND hint = FindWindowA("TExampleHintWindow", nullptr);
                              if (!hint || !IsWindowVisible(hint)) return false;
                              GetWindowRect(hint, &hintRect);
                              GetCursorPos(&pointer);
                              if (const char* dir = std::getenv("TINTGATE_SHOTS_DIR")) {
                                  TScreenShot shot;
                                  RECT around{hintRect.left - 40, hintRect.top - 30, hintRect.right + 40,
                                              hintRect.bottom + 30};
                                  if (CaptureScreen(around, shot))
                                      WriteScreenShot(std::filesystem::path(dir).append("note.bmp").wstring(),
                                                      shot);
                              }
                              seen = true;
                              return true;
                          });
                      });
                      return true;
                  },
                  [&] { return !form.Playing(); },
              });
    watcher.join();
    ASSERT_TRUE(seen);
    EXPECT_EQ(hintRect.left, pointer.x + 10);
    EXPECT_LE(hintRect.right - hintRect.left, 200 + 8);
    EXPECT_GT(hintRect.bottom - hintRect.top, 20); // the text wraps onto more than one line
    EXPECT_EQ(boxes.Count(), 0u);
}

// A note of a megabyte shows its beginning in a pop-up that stays on the screen; the window's
// text is still the whole note.
TEST_F(TExamplesWindowTest, AHugeNoteShowsWhatTheScreenHolds) {
    TMainForm form(Options());
    TPluginExample& e = form.Example();
    TakeSnapshot(form);
    MatchImage(form);
    e.AddLanguage("English");
    e.SetCurrentLanguage(0);
    std::string note;
    while (note.size() < 1'000'000)
        note += "The warm cast is gone. ";
    e.InsertNote(300, note, e.Count());
    std::atomic<bool> seen{false};
    RECT hintRect{};
    int length = 0;
    std::thread watcher;
    Run(form, {
                  [&] {
                      SetCursorPos(300, 600);
                      form.StartPlayback(false);
                      watcher = std::thread([&] {
                          WaitFor(
                              [&] {
                                  HWND hint = FindWindowA("TExampleHintWindow", nullptr);
                                  if (!hint || !IsWindowVisible(hint)) return false;
                                  GetWindowRect(hint, &hintRect);
                                  length = GetWindowTextLengthW(hint);
                                  if (const char* dir = std::getenv("TINTGATE_SHOTS_DIR")) {
                                      TScreenShot shot;
                                      if (CaptureScreen(hintRect, shot))
                                          WriteScreenShot(
                                              std::filesystem::path(dir).append("huge-note.bmp").wstring(),
                                              shot);
                                  }
                                  seen = true;
                                  return true;
                              },
                              120000);
                      });
                      return true;
                  },
                  [&] { return !form.Playing(); },
              });
    watcher.join();
    ASSERT_TRUE(seen);
    EXPECT_GE(hintRect.top, 0);
    EXPECT_LE(hintRect.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_GT(hintRect.bottom - hintRect.top, 100) << "the note's beginning fills the pop-up";
    EXPECT_EQ(length, static_cast<int>(note.size()));
}

// More than two languages: the chooser asks; Cancel ends without a question or end message.
// Two languages with the Russian language file: the notes come from the second.
TEST_F(TExamplesWindowTest, NotesLanguageChooserAndRussianRule) {
    TMainForm form(Options());
    TPluginExample& e = form.Example();
    TakeSnapshot(form);
    MatchImage(form);
    for (const char* l : {"English", "Russian", "Deutsch"})
        e.AddLanguage(l);
    bool chooserSeen = false;
    std::thread closer([&] {
        HWND chooser = nullptr;
        WaitFor([&] { return (chooser = FindTopWindow(kSelectLanguageFormName)) != nullptr; });
        chooserSeen = chooser != nullptr;
        if (HWND cancel = FindNamed(chooser, "btCancel")) PostMessageA(cancel, BM_CLICK, 0, 0);
    });
    const std::string savedName = LanguageName();
    Run(form, {
                  [&] {
                      form.StartPlayback(true);
                      EXPECT_FALSE(form.Playing());
                      e.DeleteLanguage(2);
                      LanguageName() = "\xD0\xF3\xF1\xF1\xEA\xE8\xE9";
                      e.SetCurrentLanguage(0);
                      form.StartPlayback(true);
                      EXPECT_EQ(e.CurrentLanguage(), 1);
                      return true;
                  },
                  [&] { return !form.Playing(); },
              });
    LanguageName() = savedName;
    closer.join();
    EXPECT_TRUE(chooserSeen);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{Message(28)}));
}

BOOL CALLBACK VisitOpenDialog(HWND w, LPARAM out) {
    char cls[16] = {}, caption[64] = {};
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    GetClassNameA(w, cls, sizeof cls);
    GetWindowTextA(w, caption, sizeof caption);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(w) || std::strcmp(cls, "#32770") != 0 ||
        std::strcmp(caption, "Chromira Plugin") == 0)
        return TRUE;
    *reinterpret_cast<HWND*>(out) = w;
    return FALSE;
}

// The file dialog of "Open example" of this process (not one of the message boxes), once it shows.
HWND WaitForOpenDialog() {
    HWND dialog = nullptr;
    WaitFor([&] {
        dialog = nullptr;
        EnumWindows(VisitOpenDialog, reinterpret_cast<LPARAM>(&dialog));
        return dialog != nullptr;
    });
    return dialog;
}

// Open example starts in the program folder: a bare name chosen there plays to its end and to
// message 28; a cancelled dialog plays nothing and keeps the example.
TEST_F(TExamplesWindowTest, OpenExamplePlaysTheFileChosenInTheProgramFolder) {
    TMainForm form(Options());
    TPluginExample& e = form.Example();
    TakeSnapshot(form);
    MatchImage(form);
    e.AddDelay(300);
    e.AddDelay(300);
    ASSERT_TRUE(e.SaveToFile(folder.File("mine.epf")));
    e.Clear();
    const char* answers[] = {nullptr, "mine.epf"};
    std::thread chooser([&] {
        for (const char* name : answers) {
            HWND dialog = WaitForOpenDialog();
            if (!dialog) return;
            // The name box is a combo box in the explorer-style dialog, an edit box in the old one.
            if (name && !SetDlgItemTextA(dialog, 0x47C, name)) SetDlgItemTextA(dialog, 0x480, name);
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(name ? IDOK : IDCANCEL, BN_CLICKED), 0);
            WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); });
        }
    });
    int countAfterCancel = -1;
    Run(form, {
                  [&] {
                      form.Click(I::mnOpenExample);
                      countAfterCancel = e.Count();
                      EXPECT_FALSE(form.Playing());
                      form.Click(I::mnOpenExample);
                      return true;
                  },
                  [&] { return !form.Playing() && boxes.Count() >= 1; },
              });
    chooser.join();
    EXPECT_EQ(countAfterCancel, 0);
    EXPECT_TRUE(std::filesystem::equivalent(e.FileName, folder.File("mine.epf"))) << e.FileName;
    EXPECT_EQ(e.Count(), 2);
    EXPECT_EQ(form.PlayIndex(), 2);
    EXPECT_FALSE(form.Master().Visible());
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{Message(28)}));
}

// A snapshot whose settings marker is wrong ends the start silently and leaves the user's strip
// and collection setting; one whose collection cannot be read shows message 9, empties the strip
// and plays on. Before the example's collection takes the strip, the user's is saved to its file.
TEST_F(TExamplesWindowTest, DamagedSnapshotsAndTheUsersCollectionKeptFirst) {
    TMainForm form(Options());
    TPluginExample& e = form.Example();
    TWorkspaceState& state = form.State();
    MatchImage(form);
    e.AddDelay(100);
    const std::string userFile = folder.File("mine.col");
    size_t userColours = 0;
    bool savedFirst = false;
    Run(form, {
                  [&] {
                      userColours = static_cast<size_t>(state.Strip.List().Count());
                      state.Collection->SetFileName(userFile);
                      state.SaveOnExit = true;
                      TakeSnapshot(form);
                      e.Snapshot.Bytes()[0] ^= 0x20; // the settings marker
                      form.StartPlayback(true);
                      EXPECT_FALSE(form.Playing());
                      EXPECT_EQ(boxes.Count(), 0u);
                      EXPECT_TRUE(state.SaveOnExit);
                      EXPECT_EQ(state.Collection->FileName(), userFile);
                      EXPECT_FALSE(folder.Exists("mine.col"));

                      TMemoryStream broken;
                      WriteSettingsBlock(broken, state.Settings);
                      WritePointList(broken, state.Workflow.WhitePoints);
                      WritePointList(broken, state.Workflow.BlackPoints);
                      for (uint8_t b : {'Q', 'Z', 'X', 'X'})
                          broken.Bytes().push_back(b);
                      e.Snapshot = std::move(broken);
                      form.StartPlayback(true);
                      savedFirst = folder.Exists("mine.col");
                      return true;
                  },
                  [&] { return !form.Playing() && boxes.Count() >= 2; },
              });
    EXPECT_GT(userColours, 0u);
    EXPECT_TRUE(savedFirst);
    EXPECT_EQ(state.Strip.List().Count(), 0);
    EXPECT_TRUE(state.Collection->FileName().empty());
    EXPECT_FALSE(state.SaveOnExit);
    EXPECT_EQ(form.PlayIndex(), 1);
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{FormatMessageText(Message(9), {e.FileName}), Message(28)}));
}

// A built-in example that is missing: message 29 with its name and folder; a damaged one: the
// reader's message that says what is wrong, with its path, and no second box.
TEST_F(TExamplesWindowTest, MissingAndDamagedBuiltInExamples) {
    TMainForm form(Options());
    folder.WriteBytes("Example2.epf", {'Q', 'Z', 'P', 'S', 'H', 'O', 'X'});
    Run(form, {[&] {
            form.Click(I::mnExample1);
            form.Click(I::mnExample2);
            return true;
        }});
    EXPECT_FALSE(form.Playing());
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{FormatMessageText(Message(29), {"Example1.epf", folder.Folder()}),
                                        FormatMessageText(Message(22), {folder.File("Example2.epf")})}));
}

// An example made on another image starts the hint program with the short path of ExHint.exe and
// the hand-over file; without the program, message 30 names it.
TEST_F(TExamplesWindowTest, AnotherImageStartsTheHintProgram) {
    std::filesystem::copy_file(TINTGATE_HINT_STANDIN_EXE, folder.Path("ExHint.exe"));
    char shortPath[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameA(folder.File("ExHint.exe").c_str(), shortPath, MAX_PATH), 0u);
    TMainForm form(Options());
    TPluginExample& e = form.Example();
    TakeSnapshot(form);
    MatchImage(form);
    e.ImageInfo.Checksum += 1000;
    e.ImageInfo.ImageName = "harbour.png";
    e.AddDelay(10);
    const std::filesystem::path out = folder.Path("hint-run.out");
    Run(form, {
                  [&] {
                      form.StartPlayback(true);
                      EXPECT_FALSE(form.Playing());
                      return true;
                  },
                  [&] { return std::filesystem::exists(out); },
                  [&] {
                      std::filesystem::remove(folder.Path("ExHint.exe"));
                      form.StartPlayback(true);
                      return true;
                  },
              });
    std::ifstream in(out, std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t lf = got.find('\n');
    ASSERT_NE(lf, std::string::npos);
    const std::string command = got.substr(0, lf);
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    ASSERT_EQ(command.rfind(std::string(shortPath) + " ", 0), 0u) << command;
    const std::string file = command.substr(std::strlen(shortPath) + 1);
    EXPECT_EQ(file.rfind(std::string(temp) + "~qz", 0), 0u) << file;
    std::vector<std::string> texts;
    ASSERT_TRUE(
        ReadHandOver(std::vector<uint8_t>(got.begin() + static_cast<long>(lf) + 1, got.end()), texts));
    EXPECT_EQ(texts, ImageHintTexts([&](int n) { return Message(n); }, folder.Folder(), "harbour.png"));
    EXPECT_NE(texts[1].find("harbour.png"), std::string::npos);
    std::filesystem::remove(file); // the program would keep it; the test does not
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{FormatMessageText(Message(30), {"ExHint.exe"})}));
}

// A changed example asks message 26 before Open and on close: Yes saves it first (through Save
// as, as it has no file yet), No lets it go; a loaded file is unchanged and names the caption.
TEST_F(TExamplesWindowTest, OpenAndCloseAskToSaveAChangedExample) {
    TMainForm form(Options());
    TMasterForm& master = form.Master();
    TPluginExample& e = form.Example();
    e.AddDelay(100);
    ASSERT_TRUE(e.SaveToFile(folder.File("other.epf")));
    e.FileName.clear();
    e.AddDelay(200);
    std::vector<bool> dialogs; // true: a save dialog
    master.FileDialog = [&](bool save) {
        dialogs.push_back(save);
        return folder.File(save ? "kept.epf" : "other.epf");
    };
    std::string captionAfterOpen;
    bool modifiedAfterOpen = true;
    Run(form, {[&] {
            master.ShowMaster();
            master.Modified = true;
            master.UpdateButtons();
            boxes.SetButton(IDYES);
            MasterClick(form, M::btOpen);
            captionAfterOpen = TextOf(master.Handle());
            modifiedAfterOpen = master.Modified;
            master.Modified = true;
            boxes.SetButton(IDNO);
            SendMessageA(master.Handle(), WM_CLOSE, 0, 0);
            return true;
        }});
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{Message(kExampleModifiedMessage), Message(kExampleModifiedMessage)}));
    EXPECT_EQ(dialogs, (std::vector<bool>{true, false}));
    TPluginExample kept;
    ASSERT_TRUE(kept.LoadFromFile(folder.File("kept.epf")));
    EXPECT_EQ(kept.Count(), 2);
    EXPECT_EQ(captionAfterOpen, "Master: other.epf");
    EXPECT_FALSE(modifiedAfterOpen);
    // No on close: nothing more was written, and the example is gone.
    EXPECT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(e.Count(), 0);
    EXPECT_FALSE(master.Visible());
}

void PressCtrlBreak() {
    keybd_event(VK_CANCEL, 0, 0, 0);
    keybd_event(VK_CANCEL, 0, KEYEVENTF_KEYUP, 0);
}

// Ctrl+Break records on only where the Master shows it: after the menu's playback nothing is
// asked and nothing records; after the Master's own playback answered No, neither records and
// the example stays whole. Neither ends with message 28.
TEST_F(TExamplesWindowTest, CtrlBreakRecordsOnlyWhenTheMasterSaysSo) {
    TMainForm form(Options());
    TMasterForm& master = form.Master();
    TPluginExample& e = form.Example();
    TakeSnapshot(form);
    MatchImage(form);
    for (int i = 0; i < 3; ++i)
        e.AddDelay(400);
    bool recordingAfterMenu = true;
    Run(form, {
                  [&] {
                      form.StartPlayback(true);
                      PressCtrlBreak();
                      return true;
                  },
                  [&] { return !form.Playing(); },
                  [&] {
                      recordingAfterMenu = form.Recording();
                      EXPECT_EQ(boxes.Count(), 0u);
                      EXPECT_LT(form.PlayIndex(), e.Count());
                      master.ShowMaster();
                      master.UpdateButtons();
                      boxes.SetButton(IDNO);
                      MasterClick(form, M::btPlay);
                      PressCtrlBreak();
                      return true;
                  },
                  [&] { return !form.Playing() && boxes.Count() >= 1; },
              });
    EXPECT_FALSE(recordingAfterMenu);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kContinueRecordingQuestion}));
    EXPECT_FALSE(form.Recording());
    EXPECT_FALSE(master.Recording);
    EXPECT_FALSE(master.RecordDown());
    EXPECT_TRUE(master.Visible());
    EXPECT_EQ(e.Count(), 3);
}

// The Master's buttons as the example fills, Ctrl+Break during its own playback with Yes cuts the
// example and records on, and closing it clears the example. With TINTGATE_SHOTS_DIR set the
// Master is captured.
TEST_F(TExamplesWindowTest, MasterButtonsBreakAndClose) {
    TMainForm form(Options());
    TMasterForm& master = form.Master();
    TPluginExample& e = form.Example();
    auto enabled = [&](M id) { return IsWindowEnabled(master.Control(id)) != FALSE; };
    std::thread breaker;
    Run(form, {
                  [&] {
                      master.ShowMaster();
                      EXPECT_EQ(TextOf(master.Handle()), "Master");
                      EXPECT_FALSE(enabled(M::btPlay));
                      EXPECT_FALSE(enabled(M::btEdit)); // no editor given
                      EXPECT_TRUE(enabled(M::btOpen));
                      MasterClick(form, M::btRecord);
                      EXPECT_TRUE(enabled(M::btStop));
                      EXPECT_FALSE(enabled(M::btOpen));
                      MasterClick(form, M::btStop);
                      // Nothing was recorded: nothing to play or save.
                      EXPECT_FALSE(enabled(M::btPlay));
                      TakeSnapshot(form);
                      MatchImage(form);
                      e.AddDelay(400);
                      e.AddDelay(400);
                      e.AddDelay(400);
                      master.UpdateButtons();
                      EXPECT_EQ(TextOf(master.Handle()), "Master: Untitled");
                      EXPECT_TRUE(enabled(M::btPlay));
                      EXPECT_TRUE(enabled(M::btContinue));
                      if (const char* dir = std::getenv("TINTGATE_SHOTS_DIR")) {
                          RedrawWindow(master.Handle(), nullptr, nullptr,
                                       RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                          RECT r;
                          GetWindowRect(master.Handle(), &r);
                          TScreenShot shot;
                          if (CaptureScreen(r, shot))
                              WriteScreenShot(std::filesystem::path(dir).append("master.bmp").wstring(),
                                              shot);
                      }
                      boxes.SetButton(IDYES);
                      MasterClick(form, M::btPlay);
                      EXPECT_FALSE(master.Visible());
                      // Queued at once: the filter takes the key between two steps of the show.
                      breaker = std::thread([] {
                          keybd_event(VK_CANCEL, 0, 0, 0);
                          keybd_event(VK_CANCEL, 0, KEYEVENTF_KEYUP, 0);
                      });
                      return true;
                  },
                  [&] { return !form.Playing() && boxes.Count() >= 1; },
                  [&] {
                      // Broken in the first pause: the commands from it on are gone, recording goes on.
                      EXPECT_TRUE(form.Recording());
                      EXPECT_TRUE(master.Recording);
                      EXPECT_TRUE(master.RecordDown());
                      EXPECT_TRUE(master.Visible());
                      EXPECT_LT(e.Count(), 3);
                      boxes.SetButton(IDNO);
                      SendMessageA(master.Handle(), WM_CLOSE, 0, 0);
                      return true;
                  },
              });
    breaker.join();
    EXPECT_EQ(boxes.Texts().front(), kContinueRecordingQuestion);
    EXPECT_FALSE(form.Recording());
    EXPECT_FALSE(master.Visible());
    EXPECT_EQ(e.Count(), 0);
    EXPECT_TRUE(e.FileName.empty());
}

// Whether a visible hint window shows `text` in one of its controls.
struct THintSearch {
    std::wstring text;
    HWND found = nullptr;
};
BOOL CALLBACK HintChildShows(HWND child, LPARAM lp) {
    auto* s = reinterpret_cast<THintSearch*>(lp);
    if (ShownText(child).find(s->text) == std::wstring::npos) return TRUE;
    s->found = child;
    return FALSE;
}
BOOL CALLBACK HintWindowShows(HWND top, LPARAM lp) {
    auto* s = reinterpret_cast<THintSearch*>(lp);
    wchar_t cls[64] = {};
    GetClassNameW(top, cls, 64);
    if (!IsWindowVisible(top) || std::wstring(cls) != L"TExHintForm") return TRUE;
    EnumChildWindows(top, HintChildShows, lp);
    if (!s->found) return TRUE;
    s->found = top;
    return FALSE;
}

// The real hint program, started by the workspace, shows the name of the image the example was made
// on, and removes the hand-over file once it has read it.
TEST_F(TExamplesWindowTest, TheHintProgramShowsTheImageTheExampleNeeds) {
    std::filesystem::copy_file(TINTGATE_EXHINT_EXE, folder.Path("ExHint.exe"));
    TMainForm form(Options());
    TPluginExample& e = form.Example();
    TakeSnapshot(form);
    MatchImage(form);
    const std::string image = "harbour-" + std::to_string(GetCurrentProcessId()) + ".png";
    e.ImageInfo.Checksum += 1000;
    e.ImageInfo.ImageName = image;
    e.AddDelay(10);
    THintSearch search{std::wstring(image.begin(), image.end())};
    Run(form, {
                  [&] {
                      form.StartPlayback(true);
                      return true;
                  },
                  [&] {
                      search.found = nullptr;
                      EnumWindows(HintWindowShows, reinterpret_cast<LPARAM>(&search));
                      return search.found != nullptr;
                  },
              });
    ASSERT_NE(search.found, nullptr);
    const HWND hint = search.found;
    // No hand-over file naming this image is left in the temporary folder.
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    for (const auto& entry : std::filesystem::directory_iterator(temp)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("~qz", 0) != 0) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(image), std::string::npos) << name;
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(hint, &pid);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    PostMessageW(hint, WM_CLOSE, 0, 0);
    if (process) {
        EXPECT_EQ(WaitForSingleObject(process, 20000), WAIT_OBJECT_0);
        CloseHandle(process);
    }
    EXPECT_TRUE(boxes.Texts().empty());
}

} // namespace

// A whole show that the editor can make: a note command with fewer notes than the show has
// languages and a scaled command in a show without a reference size are played to their end,
// not refused as unreadable.
TEST_F(TExamplesWindowTest, OddNoteCountsAndNoReferenceSizePlayToTheEnd) {
    TMainForm form(Options());
    TPluginExample& e = form.Example();
    TakeSnapshot(form);
    MatchImage(form);
    e.AddLanguage("English");
    e.AddLanguage("Deutsch");
    e.SetCurrentLanguage(0);
    e.InsertNote(300, "One note for two languages", e.Count());
    static_cast<TNoteCommand&>(*e[e.Count() - 1]).Notes.TrimTo(1);
    TMouseCommand move;
    move.Action = 8;  // MOUSEMOVE
    move.Anchor = 22; // snOptionPanel
    move.X = 40;
    move.Y = 30;
    move.ScaleX = 1;
    e.AddAction(move);
    e.Header.ReferenceWidth = 0;
    ASSERT_TRUE(e.SaveToFile(folder.File("odd.epf")));
    e.Clear();
    std::thread chooser([&] {
        HWND dialog = WaitForOpenDialog();
        if (!dialog) return;
        if (!SetDlgItemTextA(dialog, 0x47C, "odd.epf")) SetDlgItemTextA(dialog, 0x480, "odd.epf");
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    Run(form, {
                  [&] {
                      form.Click(I::mnOpenExample);
                      return true;
                  },
                  [&] { return !form.Playing() && boxes.Count() >= 1; },
              });
    chooser.join();
    EXPECT_EQ(e.Count(), 2);
    EXPECT_EQ(form.PlayIndex(), 2);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{Message(28)}));
}

// Before an example's collection takes the strip, changed colours whose file cannot be written,
// or that have no file, are not given up silently: message 145 names the file, message 4 asks
// for the ones without a file (answered No here, so the example plays on).
TEST_F(TExamplesWindowTest, ChangedColoursThatCannotBeKeptAreAskedAboutBeforeAnExample) {
    TMainForm form(Options());
    TPluginExample& e = form.Example();
    TWorkspaceState& state = form.State();
    MatchImage(form);
    e.AddDelay(100);
    const std::string unwritable = folder.File("gone") + "\\mine.col";
    Run(form, {
                  [&] {
                      TakeSnapshot(form);
                      state.Collection->SetFileName(unwritable);
                      state.SaveOnExit = true;
                      state.Strip.Modified = true;
                      form.StartPlayback(true);
                      return true;
                  },
                  [&] { return !form.Playing() && boxes.Count() >= 2; },
                  [&] {
                      state.Collection->SetFileName("");
                      state.SaveOnExit = true;
                      state.Strip.Modified = true;
                      form.StartPlayback(true);
                      return true;
                  },
                  [&] { return !form.Playing() && boxes.Count() >= 4; },
              });
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{FormatMessageText(Message(145), {unwritable}),
                                                       Message(28), Message(4), Message(28)}));
}
