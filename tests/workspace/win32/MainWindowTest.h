#pragma once
// The main window in process, as the window tests make it: a scratch program folder, an exchange
// file of a small image, the registry in memory and the message boxes answered. Each test file
// derives its fixture from it, says in SetUp which language files and settings it starts from, and
// adds what only it needs.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "StepRun.h"
#include "WindowDriver.h"
#include "WorkspaceFixtures.h"
#include "localization/LanguageChoice.h"
#include "platform/Registry.h"
#include "workspace/Settings.h"
#include "workspace/win32/MainForm.h"

struct TMainWindowTest : testing::Test {
    // `answer`: what every message box is answered with.
    explicit TMainWindowTest(int answer = IDNO) : boxes{answer} {}

    // The shipped language files named, copied into the program folder's Language folder.
    void CopyLanguageFiles(std::initializer_list<const char*> files) {
        for (const char* file : files)
            std::filesystem::copy_file(std::filesystem::path(TINTGATE_LANGUAGE_DIR) / file,
                                       folder.File(std::string("Language/") + file));
    }
    // The exchange file the window opens (image.tmp).
    void WriteImage(int32_t width = 40, int32_t height = 30) {
        folder.WriteBytes("image.tmp", ExchangeBytes(width, height));
    }
    // The language file stored as the chosen one.
    void UseLanguage(const char* file = "English.ini") {
        registry.WriteString(kPluginRegistryKey, kLanguageFileNameValue, file);
    }
    // Settings of an earlier run: no introduction.
    void StoreEarlierRun() { ASSERT_TRUE(SaveSettings(registry, TSettingsBlob{})); }

    TMainFormOptions Options(HWND host = nullptr) {
        TMainFormOptions o;
        o.programFile = folder.File("Color.exe");
        o.args = {folder.File("image.tmp")};
        o.registry = &registry;
        o.host = host;
        return o;
    }

    // Runs the steps once the window is up, each until it returns true, then closes the window.
    static void Run(TMainForm& form, std::vector<std::function<bool()>> steps, TStepRun how = {}) {
        RunSteps(form, std::move(steps), how);
    }
    // A menu entry chosen, as its command reaches the window.
    static void Command(TMainForm& form, TMainId entry) {
        SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(form.Component(entry).CommandId(), 0), 0);
    }
    // A press on the strip's colour at `index`.
    static void PressColour(TMainForm& form, int index) {
        SendMessageA(form.Strip().PaintBox(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(index * 25 + 12, 12));
        SendMessageA(form.Strip().PaintBox(), WM_LBUTTONUP, 0, MAKELPARAM(index * 25 + 12, 12));
    }

    TProgramFolder folder;
    TMemoryRegistry registry;
    TBoxAnswerer boxes;
};
