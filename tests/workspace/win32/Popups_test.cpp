// Message boxes over the workspace window are readable on the screen: Color.exe runs as the
// module starts it, and the first-run question, lying wholly over the window, is read back from
// the screen's pixels while it is up (a capture that drops such popups shows a black box).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "WorkspaceFixtures.h"
#include "platform/Registry.h"
#include "platform/win32/DesktopDriver.h"
#include "platform/win32/Win32Registry.h"
#include "workspace/Settings.h"

namespace {

bool Near(const uint8_t* bgr, COLORREF c, int tolerance) {
    return std::abs(bgr[2] - int(GetRValue(c))) <= tolerance &&
           std::abs(bgr[1] - int(GetGValue(c))) <= tolerance &&
           std::abs(bgr[0] - int(GetBValue(c))) <= tolerance;
}

struct TPopupsTest : testing::Test {
    TProgramFolder folder;
    TWin32Registry registry{TWin32Registry::TRoot::CurrentUser};
    PROCESS_INFORMATION child{};

    void SetUp() override {
        std::filesystem::copy_file(TINTGATE_COLOR_EXE, folder.File("Color.exe"));
        std::filesystem::copy_file(std::filesystem::path(TINTGATE_LANGUAGE_DIR) / "English.ini",
                                   folder.File("Language/English.ini"));
        folder.WriteBytes("image.tmp", ExchangeBytes(320, 240));
        registry.WriteString(kPluginRegistryKey, "LanguageFileName", "English.ini");
        // No stored settings: the workspace takes this for a first run and asks its question.
        registry.DeleteValue(kPluginRegistryKey, kConfigSettingsSizeValue);
        registry.DeleteValue(kPluginRegistryKey, kConfigSettingsValue);
    }
    void TearDown() override {
        if (!child.hProcess) return;
        if (WaitForSingleObject(child.hProcess, 20000) != WAIT_OBJECT_0) TerminateProcess(child.hProcess, 99);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    }
    bool Start() {
        std::string cmd = "\"" + folder.File("Color.exe") + "\" \"" + folder.File("image.tmp") + "\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        return CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &child);
    }
};

} // namespace

TEST_F(TPopupsTest, FirstRunQuestionOverTheWindowShowsItsText) {
    ASSERT_TRUE(Start());
    HWND form = WaitForWorkspace(30000, child.dwProcessId);
    ASSERT_NE(form, nullptr) << "no workspace window";
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = FindMessageBox(child.dwProcessId)) != nullptr; }))
        << "no first-run question";
    HWND text = GetDlgItem(box, 0xFFFF);
    ASSERT_NE(text, nullptr);
    char message[512] = {};
    GetWindowTextA(text, message, sizeof message);
    ASSERT_GT(strlen(message), 20u) << message;
    Settle(box);

    // The case that showed black: the box wholly inside its owner's rectangle.
    RECT formRect{}, boxRect{}, textRect{}, inside{};
    GetWindowRect(form, &formRect);
    GetWindowRect(box, &boxRect);
    IntersectRect(&inside, &formRect, &boxRect);
    EXPECT_TRUE(EqualRect(&inside, &boxRect)) << "the question does not lie over the window";

    GetWindowRect(text, &textRect);
    TScreenShot shot;
    ASSERT_TRUE(CaptureScreen(textRect, shot));
    // The face: the colour most of the text's rectangle has. The text: pixels of the text colour,
    // far from the face, in more than one line.
    std::map<uint32_t, size_t> counts;
    for (size_t i = 0; i + 2 < shot.bgr.size(); i += 3)
        ++counts[shot.bgr[i] | shot.bgr[i + 1] << 8 | shot.bgr[i + 2] << 16];
    auto face = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > face->second) face = it;
    const uint8_t faceBgr[3] = {uint8_t(face->first), uint8_t(face->first >> 8), uint8_t(face->first >> 16)};
    const COLORREF textColor = GetSysColor(COLOR_WINDOWTEXT);
    EXPECT_FALSE(Near(faceBgr, textColor, 60))
        << "the box's face has the text's colour: " << std::hex << face->first;
    EXPECT_TRUE(Near(faceBgr, GetSysColor(COLOR_BTNFACE), 8) || Near(faceBgr, GetSysColor(COLOR_WINDOW), 8))
        << "the box's face is not a face colour: " << std::hex << face->first;
    size_t textPixels = 0;
    int firstRow = -1, lastRow = -1;
    for (int32_t y = 0; y < shot.height; ++y)
        for (int32_t x = 0; x < shot.width; ++x)
            if (Near(shot.At(x, y), textColor, 60)) {
                ++textPixels;
                if (firstRow < 0) firstRow = y;
                lastRow = y;
            }
    const size_t area = size_t(shot.width) * shot.height;
    EXPECT_GT(textPixels, area / 100) << "no text on the box's face";
    EXPECT_LT(textPixels, area / 2) << "the box's face is mostly text-coloured";
    EXPECT_GT(lastRow - firstRow, 20) << "the text is not in lines";
    if (HasFailure()) {
        const std::wstring file =
            std::filesystem::temp_directory_path().wstring() + L"\\first-run-question.bmp";
        WriteScreenShot(file, shot);
        ADD_FAILURE() << "what the screen showed is in " << std::filesystem::path(file).string();
    }

    // Answered No, the window goes on; Cancel ends it with one.
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, IDNO)));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }));
    PostMessageA(FindNamed(form, "btCancel"), BM_CLICK, 0, 0);
    DWORD code = 0;
    ASSERT_EQ(WaitForSingleObject(child.hProcess, 20000), WAIT_OBJECT_0);
    GetExitCodeProcess(child.hProcess, &code);
    EXPECT_EQ(code, 1u);
}
