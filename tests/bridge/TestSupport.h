#pragma once
// Helpers of the module's Windows tests: paths of the built programs, the registry value the module
// reads, message boxes closed by a watcher thread, child processes with a time limit, BMP files.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bridge/PluginInterface.h"

std::string Utf8(const std::wstring& w);
std::wstring Wide(const std::string& s);

// Built files, as Windows paths.
std::wstring ModuleFile();
std::wstring FilterHostFile();
std::wstring StandInFile(const std::string& behaviour); // "invert", "cancel", ...
std::wstring TileFilterFile(bool grayOnly = false);

// A fresh folder (with blanks in its name) under the tests' own root.
std::wstring NewFolder(const std::wstring& name);
std::vector<std::wstring> FilesIn(const std::wstring& folder, const std::wstring& pattern = L"*");
bool FileExists(const std::wstring& path);
// The 2 MB volume mounted for the full-disk cases, or empty when the run has none.
std::wstring SmallVolume();

// HKLM "SOFTWARE\Brenholt\Photo Plugins\Chromira" default value in this program's registry view,
// which is the view a module of the same bitness reads. nullptr removes the value.
void SetProgramPathValue(const std::wstring* path);
void SetProgramPathBytes(const std::string& bytes); // stored as given, with or without a zero

// Runs the program the module starts with a private temporary folder and a log, restoring the
// process environment afterwards.
class TRunEnvironment {
  public:
    explicit TRunEnvironment(const std::wstring& name, int delayMs = 0);
    ~TRunEnvironment();
    std::wstring temp;                              // TMP and TEMP while this object lives
    std::wstring log;                               // what the stand-in saw
    std::map<std::string, std::string> Log() const; // the last record of the log
    std::vector<std::wstring> ExchangeFilesLeft() const { return FilesIn(temp, L"PSP*.tmp"); }

  private:
    std::wstring oldTmp_, oldTemp_;
};

// Closes every top-level window with the given caption (message boxes) and keeps their texts.
// A guard closes only this process's boxes, and only those of a caption no other watcher is
// expecting: a box nobody expected is answered and recorded, so that a test never waits on one.
class TBoxWatcher {
  public:
    enum class TRole { Expecting, Guard };
    explicit TBoxWatcher(std::wstring caption, TRole role = TRole::Expecting);
    ~TBoxWatcher();
    std::vector<std::string> Texts();
    std::vector<HWND> Owners();

  private:
    void Loop();
    HWND FindBox() const;
    std::wstring caption_;
    TRole role_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> texts_;
    std::vector<HWND> owners_;
    std::thread thread_;
};

struct TProcessResult {
    DWORD exitCode = 0;
    bool timedOut = false;
    std::string output;     // stdout and stderr together
    uint64_t peakBytes = 0; // the most memory the process held, sampled while it ran
};
TProcessResult RunProcess(const std::wstring& commandLine, DWORD timeoutMs = 60000);
std::wstring Quote(const std::wstring& s);

// 24-bit BMP files, pixels as red, green, blue, top row first.
struct TRgbImage {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint8_t* At(int32_t x, int32_t y) { return &rgb[(size_t(y) * width + x) * 3]; }
    const uint8_t* At(int32_t x, int32_t y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};
TRgbImage Pattern(int32_t width, int32_t height);
bool WriteBmp(const std::wstring& path, const TRgbImage& image);
bool ReadBmp(const std::wstring& path, TRgbImage& image); // 24 and 32 bits, either row order
