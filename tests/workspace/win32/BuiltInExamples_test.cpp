// The built-in examples beside Color.exe: each plays from the Examples menu to its end on the
// sample photo and leaves the result its demonstration promises. With TINTGATE_RECORD_EXAMPLES
// naming a folder, the recording test records the three shows there anew through the Master and
// the real pointer (notes in English and Russian), as they are kept in examples/.
#include "workspace/win32/MainForm.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>

#include "MainWindowTest.h"
#include "StepRun.h"
#include "WindowDriver.h"
#include "WorkspaceFixtures.h"
#include "examples/ExampleEditorModel.h"
#include "examples/TranslateExampleModel.h"
#include "localization/Language.h"
#include "localization/LanguageChoice.h"
#include "workspace/ExperienceForms.h"

namespace {

using I = TMainId;
using M = TMasterId;

constexpr const char* kPhoto = "coffee.bmp";
// Where the demonstrations draw, in the photo's pixels.
constexpr TRect kWhiteSpot{73, 28, 79, 54}; // the porcelain inside the cup's rim
constexpr TRect kBlackSpot{2, 2, 16, 16};   // the dark table in the corner
constexpr TRect kRimSpot{150, 40, 158, 60}; // the porcelain on the cup's right side

// Words in a note, as a reader counts them.
int Words(const std::string& text) {
    int n = 0;
    bool inWord = false;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\t';
        if (!space && !inWord) ++n;
        inWord = !space;
    }
    return n;
}
// A note stays for its reading time: a moment to find it, then about 200 words a minute.
int32_t ReadingMs(const std::string& text) {
    return std::min(1500 + 300 * Words(text), 12000);
}

// The photo as the host hands it over: the exchange file of a 24-bit BMP's pixels.
std::vector<uint8_t> ExchangeFromBmp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t at) {
        return at + 4 <= b.size() ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                                        uint32_t(b[at + 3]) << 24
                                  : 0u;
    };
    const uint32_t offset = u32(10);
    const int32_t width = static_cast<int32_t>(u32(18)), height = static_cast<int32_t>(u32(22));
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    if (b.size() < 30 || b[28] != 24 || width <= 0 || height <= 0 || offset + stride * height > b.size())
        return {};
    std::vector<uint8_t> out = {'P', 'S', 'P', 'F'};
    for (int32_t v : {32, 3, 0, 0, width, height, width * 3, 3})
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = b.data() + offset + stride * size_t(height - 1 - y); // bottom-up
        for (int32_t x = 0; x < width; ++x)
            out.insert(out.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
    return out;
}

struct TBuiltInExamplesTest : TMainWindowTest {
    THostWindow host{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};

    void SetUp() override {
        CopyLanguageFiles({"English.ini", "Russian.ini"});
        // The sample photo the examples were recorded on.
        const std::filesystem::path photo = std::filesystem::path(TINTGATE_EXAMPLES_DIR) / kPhoto;
        folder.WriteBytes("image.tmp", ExchangeFromBmp(photo.string()));
        ASSERT_GT(std::filesystem::file_size(folder.Path("image.tmp")), 1000u);
        UseLanguage();
        StoreEarlierRun();
    }
    TMainFormOptions Options() { return TMainWindowTest::Options(host.Handle()); }
    static void Run(TMainForm& form, std::vector<std::function<bool()>> steps, int maxTicks = 12000) {
        TMainWindowTest::Run(form, std::move(steps), {5, true, maxTicks});
    }
    std::string Message(int n) { return Language().GetSectionMessage("Messages", n); }
};

// --- Recording the shows -------------------------------------------------------------------------

struct TAct {
    enum Kind { Note, Click, Drag } kind;
    I control = I::Count;
    TRect image{};
    const char* en = "";
    const char* ru = ""; // UTF-8 here, Windows-1251 in the show
};

TAct Note(const char* en, const char* ru) {
    return {TAct::Note, I::Count, {}, en, ru};
}
TAct Click(I control) {
    return {TAct::Click, control};
}
TAct Drag(TRect r) {
    return {TAct::Drag, I::Count, r};
}

std::string Cp1251(const char* utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, w.data(), n);
    const int m = WideCharToMultiByte(1251, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(m), '\0');
    WideCharToMultiByte(1251, 0, w.c_str(), -1, s.data(), m, nullptr, nullptr);
    s.resize(s.size() - 1);
    return s;
}

const std::vector<TAct>& Script(int example) {
    static const std::vector<TAct> one = {
        Note("Example 1: white and black points. This photo has a strong blue cast. The white point "
             "button chooses the tool for a part that should be white.",
             "Пример 1: белая и чёрная точки. На этом снимке сильный синий оттенок. Кнопка белой точки "
             "выбирает инструмент для места, которое должно быть белым."),
        Click(I::sbtRefWhiteV),
        Note("Draw a rectangle on the porcelain inside the cup.", "Обведите фарфор внутри чашки."),
        Drag(kWhiteSpot),
        Note("The black point button: a part that should be black, the dark table in the corner.",
             "Кнопка чёрной точки: место, которое должно быть чёрным, тёмный стол в углу."),
        Click(I::sbtRefBlackV),
        Drag(kBlackSpot),
        Note("Start builds the correction; the right pane shows the result.",
             "«Старт» строит коррекцию; правая панель показывает результат."),
        Click(I::sbtStart),
        Note("The blue cast is gone and the photo has its warm light back. OK would hand the image back.",
             "Синий оттенок ушёл, снимку вернулся тёплый свет. OK вернёт снимок в редактор."),
    };
    static const std::vector<TAct> two = {
        Note("Example 2: one grey point is enough. Its button chooses the tool for a part that should "
             "be neutral, without colour.",
             "Пример 2: достаточно одной серой точки. Её кнопка выбирает инструмент для места, которое "
             "должно быть нейтральным, без цвета."),
        Click(I::sbtRefGrayV),
        Note("Draw a rectangle on the side of the cup: porcelain has no colour of its own.",
             "Обведите бок чашки: у фарфора нет своего цвета."),
        Drag(kRimSpot),
        Note("Start: the colours turn around that neutral point.",
             "«Старт»: цвета выстраиваются вокруг этой нейтральной точки."),
        Click(I::sbtStart),
        Note("One point, and the blue cast leaves the whole photo: compare the two panes.",
             "Одна точка, и синий оттенок уходит со всего снимка: сравните две панели."),
    };
    static const std::vector<TAct> three = {
        Note("Example 3: the history. First a correction: the white point on the cup, then Start.",
             "Пример 3: история. Сначала коррекция: белая точка на чашке, затем «Старт»."),
        Click(I::sbtRefWhiteV),
        Drag(kWhiteSpot),
        Click(I::sbtStart),
        Note("This button takes the result over as the image to work on: a new step of the history.",
             "Эта кнопка делает результат снимком для работы: новый шаг истории."),
        Click(I::sbtReplaceImage),
        Note("Back returns to the photo as it came from the editor.",
             "«Назад» возвращает снимок, каким он пришёл из редактора."),
        Click(I::btBack),
        Note("Forward brings the corrected step again. Compare them as often as you like.",
             "«Вперёд» снова показывает исправленный шаг. Сравнивайте сколько угодно."),
        Click(I::btForward),
    };
    return example == 1 ? one : example == 2 ? two : three;
}

POINT Centre(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

POINT ImagePoint(TMainForm& form, int32_t x, int32_t y) {
    const TPanePoint p = form.LeftPane().Model().ImageToScreen({x, y}, false);
    POINT s{p.x, p.y};
    ClientToScreen(form.Control(I::PaintBox1), &s);
    return s;
}

void Press(bool down) {
    mouse_event(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP, 0, 0, 0, 7);
}

// The steps that carry out one act with the real pointer and wait until the recorder has it.
void AddSteps(TMainForm& form, const TAct& act, std::vector<std::function<bool()>>& steps, int& expected) {
    TPluginExample& e = form.Example();
    auto clickAt = [&steps](std::function<POINT()> where) {
        steps.push_back([where] {
            const POINT p = where();
            MouseAt(p.x, p.y);
            return true;
        });
        steps.push_back([] {
            Press(true);
            return true;
        });
        steps.push_back([] {
            Press(false);
            return true;
        });
    };
    switch (act.kind) {
    case TAct::Note: {
        const std::string ru = Cp1251(act.ru);
        steps.push_back([&e, &expected, act, ru] {
            e.SetCurrentLanguage(0);
            const int at = e.InsertNote(ReadingMs(act.en), act.en, e.Count());
            e.SetCurrentLanguage(1);
            e.SetNote(e.Items(at), ReadingMs(act.ru), ru);
            e.SetCurrentLanguage(0);
            expected += 1;
            return true;
        });
        return;
    }
    case TAct::Click:
        clickAt([&form, act] { return Centre(form.Control(act.control)); });
        expected += 3;
        break;
    case TAct::Drag: {
        const TRect r = act.image;
        steps.push_back([&form, r] {
            const POINT p = ImagePoint(form, r.left, r.top);
            MouseAt(p.x, p.y);
            return true;
        });
        steps.push_back([] {
            Press(true);
            return true;
        });
        steps.push_back([&form, r] {
            const POINT p = ImagePoint(form, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
            MouseAt(p.x, p.y);
            return true;
        });
        steps.push_back([&form, r] {
            const POINT p = ImagePoint(form, r.right, r.bottom);
            MouseAt(p.x, p.y);
            return true;
        });
        steps.push_back([] {
            Press(false);
            return true;
        });
        expected += 5;
        break;
    }
    }
    const int target = expected;
    steps.push_back([&e, target] { return e.Count() >= target; });
}

TEST_F(TBuiltInExamplesTest, RecordTheShows) {
    const char* out = std::getenv("TINTGATE_RECORD_EXAMPLES");
    if (!out) GTEST_SKIP() << "set TINTGATE_RECORD_EXAMPLES to a folder to record the built-in examples";
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        TMainForm form(Options());
        TPluginExample& e = form.Example();
        int expected = 0;
        std::vector<std::function<bool()>> steps;
        steps.push_back([&] {
            form.Master().ShowMaster();
            SendMessageA(form.Master().Control(M::btRecord), BM_CLICK, 0, 0);
            e.AddLanguage("English");
            e.AddLanguage(Cp1251("Русский"));
            return form.Recording();
        });
        for (const TAct& act : Script(n))
            AddSteps(form, act, steps, expected);
        steps.push_back([&] {
            SendMessageA(form.Master().Control(M::btStop), BM_CLICK, 0, 0);
            return true;
        });
        Run(form, steps);
        ASSERT_EQ(e.Count(), expected);
        e.ImageInfo.ImageName = kPhoto;
        const std::string path =
            (std::filesystem::path(out) / ("Example" + std::to_string(n) + ".epf")).string();
        ASSERT_TRUE(e.SaveToFile(path)) << path;
    }
}

// --- Playing them --------------------------------------------------------------------------------

struct TPlayed {
    bool processed = false;
    int entries = 0;
    int32_t playIndex = 0, commands = 0;
    int currentLanguage = -1;
    std::string firstNote;
    TBgrImage result;
    TBgrImage initial;
    std::vector<TRefRegion> regions; // the last regions the show had drawn
    int experiences = 0;
    int32_t currentStep = -1;
    int notesSeen = 0;
    std::wstring firstShown;                 // the first note as the note window showed it
    std::vector<std::string> hastyNotes;     // notes shown for less than their reading time
    std::vector<std::string> disabledClicks; // controls the show pressed while they were disabled
    std::vector<std::string> leftBehind;     // files the play added to the program folder
};

// The names in a folder and below it.
std::set<std::string> FilesIn(const std::filesystem::path& dir) {
    std::set<std::string> out;
    for (const auto& f : std::filesystem::recursive_directory_iterator(dir))
        out.insert(std::filesystem::relative(f.path(), dir).string());
    return out;
}

// Every press of a mouse button during the play, checked against the window's controls: a show
// that presses a disabled control demonstrates nothing.
class TClickWatcher {
  public:
    explicit TClickWatcher(TMainForm& form) : form_(form) {
        thread_ = std::thread([this] {
            current_ = this;
            HHOOK hook = SetWindowsHookExA(WH_MOUSE_LL, Hook, GetModuleHandleA(nullptr), 0);
            hooked_ = hook != nullptr;
            ready_ = true;
            while (!stop_) {
                MSG m;
                while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageA(&m);
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            }
            if (hook) UnhookWindowsHookEx(hook);
            current_ = nullptr;
        });
        while (!ready_)
            std::this_thread::yield();
    }
    ~TClickWatcher() {
        stop_ = true;
        thread_.join();
    }
    bool Hooked() const { return hooked_; }
    int Presses() const { return presses_; }
    std::vector<std::string> Disabled() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return disabled_;
    }

  private:
    static LRESULT CALLBACK Hook(int code, WPARAM msg, LPARAM data) {
        if (code == HC_ACTION && (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN) && current_)
            current_->Pressed(reinterpret_cast<const MSLLHOOKSTRUCT*>(data)->pt);
        return CallNextHookEx(nullptr, code, msg, data);
    }
    void Pressed(POINT pt) {
        ++presses_;
        for (size_t i = 0; i < kMainIdCount; ++i) {
            HWND h = form_.Control(static_cast<I>(i));
            RECT r;
            if (h && IsWindowVisible(h) && GetWindowRect(h, &r) && PtInRect(&r, pt) && !IsWindowEnabled(h)) {
                std::lock_guard<std::mutex> lock(mutex_);
                disabled_.push_back(MainRow(static_cast<I>(i)).name);
            }
        }
    }
    static inline TClickWatcher* current_ = nullptr;
    TMainForm& form_;
    std::atomic<bool> stop_{false}, ready_{false}, hooked_{false};
    std::atomic<int> presses_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> disabled_;
    std::thread thread_;
};

std::vector<TRefRegion> RegionsOf(const TRefRegionList& list) {
    std::vector<TRefRegion> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(*list.Items(i));
    return out;
}

// Screenshots of the notes while they show (the player holds the window's thread meanwhile).
class TNoteWatcher {
  public:
    explicit TNoteWatcher(std::string prefix) : prefix_(std::move(prefix)) {
        thread_ = std::thread([this] {
            HWND last = nullptr;
            RECT lastRect{};
            while (!stop_) {
                HWND hint = FindWindowA("TExampleHintWindow", nullptr);
                RECT r{};
                if (hint && IsWindowVisible(hint) && GetWindowRect(hint, &r) &&
                    (hint != last || r.left != lastRect.left || r.top != lastRect.top)) {
                    if (seen_++ == 0) {
                        wchar_t text[512] = {};
                        GetWindowTextW(hint, text, static_cast<int>(std::size(text)));
                        std::lock_guard<std::mutex> lock(mutex_);
                        first_ = text;
                    }
                    last = hint;
                    lastRect = r;
                    if (const char* dir = std::getenv("TINTGATE_SHOTS_DIR")) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(300));
                        // Inside the screen: Wine copies nothing from a rectangle that reaches past it.
                        RECT around{std::max(0L, r.left - 500L), std::max(0L, r.top - 300L),
                                    std::min<LONG>(r.right + 80, GetSystemMetrics(SM_CXSCREEN)),
                                    std::min<LONG>(r.bottom + 80, GetSystemMetrics(SM_CYSCREEN))};
                        TScreenShot shot;
                        if (CaptureScreen(around, shot))
                            WriteScreenShot(
                                std::filesystem::path(dir)
                                    .append(prefix_ + "-note" + std::to_string(seen_.load()) + ".bmp")
                                    .wstring(),
                                shot);
                    }
                } else if (!hint || !IsWindowVisible(hint)) {
                    last = nullptr;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
        });
    }
    ~TNoteWatcher() {
        stop_ = true;
        thread_.join();
    }
    int Seen() const { return seen_; }
    std::wstring First() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return first_;
    }

  private:
    std::string prefix_;
    std::atomic<bool> stop_{false};
    std::atomic<int> seen_{0};
    mutable std::mutex mutex_;
    std::wstring first_;
    std::thread thread_;
};

TPlayed PlayBuiltIn(TBuiltInExamplesTest& t, int n, bool russian) {
    for (const char* f : {"Example1.epf", "Example2.epf", "Example3.epf", kPhoto})
        if (!t.folder.Exists(f))
            std::filesystem::copy_file(std::filesystem::path(TINTGATE_EXAMPLES_DIR) / f, t.folder.Path(f));
    if (russian) t.registry.WriteString(kPluginRegistryKey, "LanguageFileName", "Russian.ini");
    TMainForm form(t.Options());
    TPlayed p;
    std::thread faster;
    const std::set<std::string> before = FilesIn(t.folder.Path());
    {
        TClickWatcher clicks(form);
        EXPECT_TRUE(clicks.Hooked());
        TNoteWatcher notes("example" + std::to_string(n) + (russian ? "-ru" : "-en"));
        TBuiltInExamplesTest::Run(
            form, {
                      [&] {
                          form.Click(n == 1 ? I::mnExample1 : n == 2 ? I::mnExample2 : I::mnExample3);
                          // Page Up up to the top speed; the keys act between the steps of the show.
                          faster = std::thread([] {
                              for (int i = 0; i < 17; ++i) {
                                  keybd_event(VK_PRIOR, 0, 0, 0);
                                  keybd_event(VK_PRIOR, 0, KEYEVENTF_KEYUP, 0);
                              }
                          });
                          return true;
                      },
                      [&] {
                          if (form.Workflow().Regions.Count() > 0)
                              p.regions = RegionsOf(form.Workflow().Regions);
                          return !form.Playing();
                      },
                  });
        faster.join();
        p.notesSeen = notes.Seen();
        p.firstShown = notes.First();
        EXPECT_GT(clicks.Presses(), 0);
        p.disabledClicks = clicks.Disabled();
    }
    for (const std::string& f : FilesIn(t.folder.Path()))
        if (!before.count(f)) p.leftBehind.push_back(f);
    p.processed = form.Workflow().Processed;
    p.entries = form.Workflow().History.EntryCount();
    p.currentStep = form.Workflow().History.CurrentStep();
    p.playIndex = form.PlayIndex();
    p.commands = form.Example().Count();
    p.currentLanguage = form.Example().CurrentLanguage();
    TPluginExample& e = form.Example();
    const int shown = e.CurrentLanguage();
    for (int language = 0; language < static_cast<int>(e.Languages.size()); ++language) {
        e.SetCurrentLanguage(language);
        for (int i = 0; i < e.Count(); ++i)
            if (e.Items(i)->Kind == kCmdNote) {
                int32_t time = 0;
                std::string text;
                e.GetNote(e.Items(i), time, text);
                if (language == shown && p.firstNote.empty()) p.firstNote = text;
                // At least 250 ms a word (no reader takes in more than 240 words a minute), at
                // most 15 s.
                if (time < 250 * Words(text) || time > 15000)
                    p.hastyNotes.push_back(std::to_string(time) + " ms: " + text);
            }
    }
    e.SetCurrentLanguage(shown);
    p.result = form.Workflow().Result;
    p.initial = form.Workflow().Initial;
    p.experiences = static_cast<int>(form.ExperiencePaths().size());
    return p;
}

// The same regions set directly on a fresh window and Start pressed: what the show must leave.
TBgrImage DirectResult(TBuiltInExamplesTest& t, const std::vector<TRefRegion>& regions) {
    TMainForm form(t.Options());
    TBgrImage out;
    TBuiltInExamplesTest::Run(form, {
                                        [&] {
                                            for (const TRefRegion& r : regions)
                                                form.Workflow().Regions.Add(std::make_unique<TRefRegion>(r));
                                            SendMessageA(form.Control(I::sbtStart), BM_CLICK, 0, 0);
                                            return true;
                                        },
                                        [&] { return form.Workflow().Processed; },
                                    });
    out = form.Workflow().Result;
    return out;
}

bool Near(const TRect& a, const TRect& b) {
    return std::abs(a.left - b.left) <= 1 && std::abs(a.top - b.top) <= 1 &&
           std::abs(a.right - b.right) <= 1 && std::abs(a.bottom - b.bottom) <= 1;
}

// The photo's balance on the axis of the cast it was given: mean blue less mean red.
double BlueOverRed(const TBgrImage& image) {
    double sum = 0;
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = image.pixels.data() + size_t(y) * image.stride + size_t(x) * 3;
            sum += double(p[0]) - double(p[2]);
        }
    const double n = double(image.width) * image.height;
    return n > 0 ? sum / n : 0;
}

// What every built-in show owes its viewer.
void ExpectAFairShow(const TPlayed& p) {
    EXPECT_EQ(p.playIndex, p.commands);
    EXPECT_TRUE(p.hastyNotes.empty()) << p.hastyNotes.front();
    EXPECT_TRUE(p.disabledClicks.empty()) << p.disabledClicks.front();
    EXPECT_TRUE(p.leftBehind.empty()) << p.leftBehind.front();
}

// The photo's porcelain: mean blue less mean red.
double PorcelainBlue(const TBgrImage& image) {
    double sum = 0;
    for (int32_t y = kWhiteSpot.top; y < kWhiteSpot.bottom && y < image.height; ++y)
        for (int32_t x = kWhiteSpot.left; x < kWhiteSpot.right && x < image.width; ++x) {
            const uint8_t* p = image.pixels.data() + size_t(y) * image.stride + size_t(x) * 3;
            sum += double(p[0]) - double(p[2]);
        }
    return sum / (double(kWhiteSpot.right - kWhiteSpot.left) * (kWhiteSpot.bottom - kWhiteSpot.top));
}

// The photo comes with a blue cast plain to see on the white porcelain, and the show takes the
// blue out of the whole photo.
void ExpectTheCastRemoved(const TPlayed& p) {
    EXPECT_GE(PorcelainBlue(p.initial), 30.0);
    EXPECT_LE(PorcelainBlue(p.result), 10.0);
    const double before = BlueOverRed(p.initial), after = BlueOverRed(p.result);
    EXPECT_LE(after, before - 25) << before;
}

TEST_F(TBuiltInExamplesTest, ExampleOneCorrectsWithTheWhiteAndBlackPointsItDrew) {
    const TPlayed p = PlayBuiltIn(*this, 1, false);
    ExpectAFairShow(p);
    EXPECT_TRUE(p.processed);
    EXPECT_EQ(p.entries, 1); // Start shows the step; it becomes an entry only when it is taken over
    EXPECT_EQ(p.currentLanguage, 0);
    EXPECT_EQ(p.notesSeen, 5);
    EXPECT_EQ(p.firstNote.rfind("Example 1:", 0), 0u) << p.firstNote;
    EXPECT_EQ(p.firstShown.rfind(L"Example 1:", 0), 0u);
    ASSERT_EQ(p.regions.size(), 2u);
    for (const TRefRegion& r : p.regions) {
        EXPECT_TRUE(r.kind == kRegionWhite || r.kind == kRegionBlack);
        EXPECT_TRUE(Near(r.Rect(), r.kind == kRegionWhite ? kWhiteSpot : kBlackSpot)) << int(r.kind);
    }
    EXPECT_NE(p.regions[0].kind, p.regions[1].kind);
    EXPECT_TRUE(p.result.pixels == DirectResult(*this, p.regions).pixels);
    ExpectTheCastRemoved(p);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{Message(28)}));
}

TEST_F(TBuiltInExamplesTest, ExampleTwoTakesTheCastAwayWithAGreyPointWithRussianNotes) {
    const TPlayed p = PlayBuiltIn(*this, 2, true);
    ExpectAFairShow(p);
    EXPECT_TRUE(p.processed);
    EXPECT_EQ(p.currentLanguage, 1);
    EXPECT_EQ(p.notesSeen, 4);
    EXPECT_EQ(p.firstNote.rfind(Cp1251("Пример 2:"), 0), 0u);
    // Russian on the screen in a Western system's code page too.
    EXPECT_EQ(p.firstShown.rfind(L"Пример 2:", 0), 0u);
    ASSERT_EQ(p.regions.size(), 1u);
    EXPECT_EQ(p.regions[0].kind, kRegionGray);
    EXPECT_TRUE(Near(p.regions[0].Rect(), kRimSpot));
    EXPECT_TRUE(p.result.pixels == DirectResult(*this, p.regions).pixels);
    ExpectTheCastRemoved(p);
    EXPECT_EQ(boxes.Count(), 1u); // message 28
}

TEST_F(TBuiltInExamplesTest, ExampleThreeStepsBackAndForwardThroughTheHistory) {
    const TPlayed p = PlayBuiltIn(*this, 3, false);
    ExpectAFairShow(p);
    EXPECT_EQ(p.experiences, 0);
    // The photo as it came and the corrected step; Forward ends on the corrected one.
    EXPECT_EQ(p.entries, 2);
    EXPECT_EQ(p.currentStep, 1);
    EXPECT_LE(PorcelainBlue(p.initial), 10.0); // the blue gone, as after example 1
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{Message(28)}));
}

// The first note command of an example.
int FirstNote(const TPluginExample& e) {
    for (int i = 0; i < e.Count(); ++i)
        if (e.Items(i)->Kind == kCmdNote) return i;
    return -1;
}

// A built-in example changed in the example editor plays to its end with the edited note.
TEST_F(TBuiltInExamplesTest, AnEditedExamplePlaysWithItsEditedNote) {
    std::filesystem::copy_file(std::filesystem::path(TINTGATE_EXAMPLES_DIR) / "Example1.epf",
                               folder.Path("Example1.epf"));
    TPluginExample source;
    ASSERT_TRUE(source.LoadFromFile(folder.File("Example1.epf")));
    TExampleEditor editor(source);
    editor.SelectLanguage(0);
    const int note = FirstNote(editor.Copy());
    ASSERT_GE(note, 0);
    ASSERT_TRUE(editor.ModifyNote(note, 1200, "Edited: the white point comes first."));
    editor.Accept(source, kPhoto);
    ASSERT_TRUE(source.SaveToFile(folder.File("Example1.epf")));

    const TPlayed p = PlayBuiltIn(*this, 1, false);
    EXPECT_EQ(p.playIndex, p.commands);
    EXPECT_EQ(p.firstShown, L"Edited: the white point comes first.");
    EXPECT_TRUE(p.result.pixels == DirectResult(*this, p.regions).pixels);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{Message(28)}));
}

// Notes translated into a new language in the translation window's model: with three languages the
// player asks which one, and the chosen new one is what the notes say.
TEST_F(TBuiltInExamplesTest, ATranslatedExamplePlaysInTheNewLanguage) {
    std::filesystem::copy_file(std::filesystem::path(TINTGATE_EXAMPLES_DIR) / "Example1.epf",
                               folder.Path("Example1.epf"));
    TExampleTranslator translator;
    ASSERT_TRUE(translator.Open(folder.File("Example1.epf")));
    bool added = false;
    const int deutsch = translator.AddLanguage("Deutsch", added);
    ASSERT_TRUE(added);
    for (int row = 0; row < translator.NoteCount(); ++row)
        ASSERT_TRUE(translator.ModifySecond(row, deutsch, 900, "Schritt " + std::to_string(row + 1)));
    ASSERT_TRUE(translator.SaveTo(folder.File("Example1.epf")));

    bool chosen = false;
    std::thread chooser([&] {
        HWND form = nullptr;
        WaitFor([&] { return (form = FindTopWindow(kSelectLanguageFormName)) != nullptr; });
        HWND list = FindNamed(form, "lstLanguages"), ok = FindNamed(form, "btOK");
        if (!list || !ok) return;
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(deutsch), 0);
        chosen = SendMessageA(list, LB_GETCURSEL, 0, 0) == deutsch;
        PostMessageA(ok, BM_CLICK, 0, 0);
    });
    const TPlayed p = PlayBuiltIn(*this, 1, false);
    chooser.join();
    EXPECT_TRUE(chosen);
    EXPECT_EQ(p.currentLanguage, deutsch);
    EXPECT_EQ(p.playIndex, p.commands);
    EXPECT_EQ(p.firstShown, L"Schritt 1");
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{Message(28)}));
}

} // namespace
