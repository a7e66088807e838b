#pragma once
// Driving windows in tests: message boxes answered from a second thread, named components found
// through their "Name" property, and a modal loop run with a script.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/DesktopDriver.h"

// Answers every message box captioned "Chromira Plugin" (of any process) with a button, and
// remembers the texts it saw.
class TBoxAnswerer {
  public:
    explicit TBoxAnswerer(int button = IDNO) : button_(button) {
        thread_ = std::thread([this] { Run(); });
    }
    ~TBoxAnswerer() {
        stop_ = true;
        thread_.join();
    }
    void SetButton(int button) { button_ = button; }
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_.size();
    }

  private:
    void Run() {
        while (!stop_) {
            HWND box = FindMessageBox();
            if (box && box != last_) {
                char text[2048] = {};
                GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    texts_.push_back(text);
                }
                last_ = box;
                // A box with only OK takes IDOK whatever was asked.
                HWND b = GetDlgItem(box, button_);
                if (!b) b = GetDlgItem(box, IDOK);
                if (!b) b = GetDlgItem(box, IDCANCEL);
                if (b)
                    PostMessageA(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(b), BN_CLICKED),
                                 reinterpret_cast<LPARAM>(b));
            } else if (!box) {
                last_ = nullptr;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    }

    std::atomic<int> button_;
    std::atomic<bool> stop_{false};
    HWND last_ = nullptr;
    std::mutex mutex_;
    std::vector<std::string> texts_;
    std::thread thread_;
};

using TNamedWindows = std::vector<std::pair<std::string, HWND>>;

inline BOOL CALLBACK CollectNamed(HWND h, LPARAM lp) {
    std::string n = NameOf(h);
    if (!n.empty()) reinterpret_cast<TNamedWindows*>(lp)->emplace_back(n, h);
    return TRUE;
}

// Every descendant of a window that carries a component name.
inline TNamedWindows NamedDescendants(HWND root) {
    TNamedWindows out;
    EnumChildWindows(root, CollectNamed, reinterpret_cast<LPARAM>(&out));
    return out;
}

inline std::string TextOf(HWND hwnd) {
    char text[512] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

// Runs `step` on the UI thread every 30 ms while a modal loop runs; the step returns true when
// it is done (it closes the window itself).
class TScript {
  public:
    explicit TScript(std::function<bool()> step) : step_(std::move(step)) {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 30, Tick);
    }
    ~TScript() {
        if (timer_) KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    bool Done() const { return done_; }

  private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        TScript* s = current_;
        if (!s || s->done_ || s->running_) return;
        s->running_ = true; // a message box inside the step runs its own loop
        if (s->step_()) s->done_ = true;
        s->running_ = false;
    }
    static inline TScript* current_ = nullptr;
    std::function<bool()> step_;
    UINT_PTR timer_ = 0;
    bool done_ = false;
    bool running_ = false;
};

// A plain top-level window standing for the host editor's window.
class THostWindow {
  public:
    THostWindow(int x, int y, int w, int h) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TintgateTestHost";
        RegisterClassA(&wc);
        hwnd_ = CreateWindowExA(0, "TintgateTestHost", "Host", WS_POPUP, x, y, w, h, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    }
    ~THostWindow() { DestroyWindow(hwnd_); }
    HWND Handle() const { return hwnd_; }

  private:
    HWND hwnd_ = nullptr;
};

inline BOOL CALLBACK FindPopupMenu(HWND h, LPARAM lp) {
    char cls[16] = {};
    GetClassNameA(h, cls, sizeof cls);
    if (std::string(cls) == "#32768" && IsWindowVisible(h)) {
        *reinterpret_cast<HWND*>(lp) = h;
        return FALSE;
    }
    return TRUE;
}

// Waits (on its own thread, as the menu's loop holds the window's) for a pop-up menu of
// `count` entries of equal height and clicks entry `index` with the mouse.
class TPopupChooser {
  public:
    TPopupChooser(int index, int count) {
        thread_ = std::thread([this, index, count] {
            for (int waited = 0; waited < 10000; waited += 20) {
                HWND menu = nullptr;
                EnumWindows(FindPopupMenu, reinterpret_cast<LPARAM>(&menu));
                RECT r;
                if (menu && GetWindowRect(menu, &r) && r.bottom > r.top) {
                    const int x = (r.left + r.right) / 2;
                    const int y =
                        r.top + static_cast<int>((r.bottom - r.top) * (2 * index + 1) / (2 * count));
                    MouseAt(x, y);
                    std::this_thread::sleep_for(std::chrono::milliseconds(60));
                    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 7);
                    std::this_thread::sleep_for(std::chrono::milliseconds(30));
                    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 7);
                    clicked_ = true;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~TPopupChooser() { thread_.join(); }
    TPopupChooser(const TPopupChooser&) = delete;
    TPopupChooser& operator=(const TPopupChooser&) = delete;
    bool Clicked() const { return clicked_; }

  private:
    std::atomic<bool> clicked_{false};
    std::thread thread_;
};

// Watches (on its own thread, as a menu's loop holds the window's) for pop-up menus: notes each
// menu opened and where, then closes it with Esc typed on the keyboard.
class TPopupWatcher {
  public:
    struct TSeen {
        HMENU menu;
        RECT rect;
    };
    // beforeClose runs on the watcher's thread with the menu's number, while the menu is open.
    explicit TPopupWatcher(std::function<void(size_t)> beforeClose = {})
        : beforeClose_(std::move(beforeClose)) {
        thread_ = std::thread([this] {
            HWND open = nullptr;
            while (!stop_) {
                HWND menu = nullptr;
                EnumWindows(FindPopupMenu, reinterpret_cast<LPARAM>(&menu));
                RECT r{};
                if (menu && menu != open && GetWindowRect(menu, &r) && r.bottom > r.top) {
                    open = menu;
                    HMENU shown = reinterpret_cast<HMENU>(SendMessageA(menu, MN_GETHMENU, 0, 0));
                    size_t index = 0;
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        index = seen_.size();
                        seen_.push_back({shown, r});
                    }
                    if (beforeClose_) beforeClose_(index);
                    keybd_event(VK_ESCAPE, 0, 0, 0);
                    keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
                } else if (!menu) {
                    open = nullptr;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
            }
        });
    }
    ~TPopupWatcher() {
        stop_ = true;
        thread_.join();
    }
    TPopupWatcher(const TPopupWatcher&) = delete;
    TPopupWatcher& operator=(const TPopupWatcher&) = delete;
    std::vector<TSeen> Seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    // Whether a menu is open now.
    static bool AnyOpen() {
        HWND menu = nullptr;
        EnumWindows(FindPopupMenu, reinterpret_cast<LPARAM>(&menu));
        return menu != nullptr;
    }

  private:
    std::function<void(size_t)> beforeClose_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<TSeen> seen_;
    std::thread thread_;
};
