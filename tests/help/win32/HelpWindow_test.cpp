// The help under Wine: every Help entry, the first-run question's Yes and the dialogs' Help buttons
// open the help viewer on the help file of the language in use; without the file they are off.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "WindowDriver.h"
#include "WorkspaceFixtures.h"
#include "collections/ColorForms.h"
#include "engine/Stream.h"
#include "workspace/ExperienceForms.h"
#include "workspace/LanguageForm.h"
#include "workspace/Settings.h"
#include "workspace/win32/MainForm.h"

namespace {

using I = TMainId;

struct TFind {
    HWND found = nullptr;
};
BOOL CALLBACK VisitHelp(HWND h, LPARAM lp) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    wchar_t cls[64] = {};
    GetClassNameW(h, cls, 64);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(h) || std::wstring(cls) != L"HH Parent") return TRUE;
    reinterpret_cast<TFind*>(lp)->found = h;
    return FALSE;
}
// The help viewer's window in this process.
HWND HelpWindow() {
    TFind f;
    EnumWindows(VisitHelp, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

std::wstring WideText(HWND h) {
    std::wstring s(size_t(GetWindowTextLengthW(h)) + 1, L'\0');
    s.resize(size_t(GetWindowTextW(h, s.data(), int(s.size()))));
    return s;
}

// The viewer shows the help file's title through the system's code page (a Russian system reads
// the Windows-1251 bytes as Cyrillic); back in that code page it is the file's own bytes.
std::string AsLanguageFileBytes(const std::wstring& caption) {
    const int n =
        WideCharToMultiByte(CP_ACP, 0, caption.data(), int(caption.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, caption.data(), int(caption.size()), s.data(), n, nullptr, nullptr);
    return s;
}

struct THelpWindowTest : testing::Test {
    TProgramFolder folder;
    TMemoryRegistry registry;

    void SetUp() override {
        for (const char* f : {"English.ini", "Russian.ini"})
            std::filesystem::copy_file(std::filesystem::path(TINTGATE_LANGUAGE_DIR) / f,
                                       folder.File(std::string("Language/") + f));
        folder.WriteBytes("image.tmp", ExchangeBytes(40, 30));
    }
    void CopyHelpFiles() {
        for (const char* f : {"QZPEn.Chm", "QZPRu.Chm"})
            std::filesystem::copy_file(std::filesystem::path(TINTGATE_HELP_DIR) / f, folder.File(f));
    }
    // A stored settings record: no first-run question.
    void StoreSettings() {
        TMemoryStream s;
        s.WriteU32(8);
        s.Write("QZPLUGIN", 8);
        s.WriteU32(28);
        WriteSettingsRecord(s, TSettingsBlob{});
        registry.WriteInteger(kPluginRegistryKey, kConfigSettingsSizeValue,
                              static_cast<int32_t>(s.Bytes().size()));
        registry.WriteBinary(kPluginRegistryKey, kConfigSettingsValue, s.Bytes());
    }
    TMainFormOptions Options(const char* language) {
        registry.WriteString(kPluginRegistryKey, "LanguageFileName", language);
        TMainFormOptions o;
        o.programFile = folder.File("Color.exe");
        o.args = {folder.File("image.tmp")};
        o.registry = &registry;
        return o;
    }
    // Runs the steps once the window is up, each until it holds (at most about 20 s), then closes.
    static void Run(TMainForm& form, const std::vector<std::function<bool()>>& steps) {
        size_t next = 0;
        int ticks = 0, waited = 0;
        TScript script([&] {
            if (!form.Shown() || ++ticks < 5) return false;
            if (next < steps.size() && waited < 700) {
                ++waited;
                if (steps[next]()) ++next, waited = 0;
                return false;
            }
            if (HWND h = HelpWindow()) SendMessageW(h, WM_CLOSE, 0, 0);
            if (form.ModalResult() == TModalResult::None) form.Close(TModalResult::Cancel);
            return true;
        });
        form.ShowModal();
        EXPECT_EQ(next, steps.size()) << "stopped at step " << next;
    }
    static std::function<bool()> Command(TMainForm& form, I entry) {
        return [&form, entry] {
            // Menu entries by their command, buttons as a click.
            if (MainRow(entry).kind == TComponentKind::MenuItem)
                PostMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(form.Component(entry).CommandId(), 0), 0);
            else
                PostMessageA(form.Control(entry), BM_CLICK, 0, 0);
            return true;
        };
    }
    // Waits for the viewer, keeps its caption, closes it and waits until it is gone.
    static std::vector<std::function<bool()>> HelpShown(std::vector<std::wstring>& captions) {
        return {[&captions] {
                    HWND h = HelpWindow();
                    if (!h) return false;
                    captions.push_back(WideText(h));
                    PostMessageW(h, WM_CLOSE, 0, 0);
                    return true;
                },
                [] { return HelpWindow() == nullptr; }};
    }
    // Presses a button of the dialog named `dialog` once it is up and the button is enabled.
    static std::function<bool()> Press(const char* dialog, const char* button) {
        return [dialog, button] {
            HWND d = FindTopWindow(dialog, nullptr, GetCurrentProcessId());
            HWND b = d ? FindNamed(d, button) : nullptr;
            if (!b || !IsWindowEnabled(b)) return false;
            PostMessageA(b, BM_CLICK, 0, 0);
            return true;
        };
    }
    static std::function<bool()> Gone(const char* dialog) {
        return [dialog] { return FindTopWindow(dialog, nullptr, GetCurrentProcessId()) == nullptr; };
    }
};

struct TDialogCase {
    I opener;
    const char* dialog;
};
const TDialogCase kDialogs[] = {
    {I::btAddColor, kColorFormName},
    {I::btEditWhiteSheet, kEditColListName},
    {I::mnLanguage, kLanguageFormName},
    {I::btEditExperience, kEditExperienceFormName},
};
// The Help menu's visible entries ("Our dealers" is not in the menu).
const I kHelpEntries[] = {I::mnYourFirstStep, I::mnOurDevelopments, I::mnOrderingInformation,
                          I::mnTechnicalSupport, I::mnContents};

TEST_F(THelpWindowTest, EntriesAndDialogsOpenTheHelpOfTheLanguageInUse) {
    CopyHelpFiles();
    StoreSettings();
    const struct {
        const char* language;
        const char* caption; // the title's bytes in the help file
    } cases[] = {{"English.ini", "Chromira Plugin Help"},
                 {"Russian.ini", "\xD1\xEF\xF0\xE0\xE2\xEA\xE0 Chromira Plugin"}}; // "Справка", Windows-1251
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        TMainForm form(Options(c.language));
        std::vector<std::wstring> captions;
        std::vector<std::function<bool()>> steps;
        auto add = [&](std::vector<std::function<bool()>> more) {
            steps.insert(steps.end(), more.begin(), more.end());
        };
        for (I entry : kHelpEntries) {
            steps.push_back([&form, entry] { return form.EnabledAt(RowIndex(entry)); });
            steps.push_back(Command(form, entry));
            add(HelpShown(captions));
        }
        for (const TDialogCase& d : kDialogs) {
            steps.push_back(Command(form, d.opener));
            steps.push_back(Press(d.dialog, "btHelp"));
            add(HelpShown(captions));
            steps.push_back(Press(d.dialog, "btCancel"));
            steps.push_back(Gone(d.dialog));
        }
        Run(form, steps);
        EXPECT_EQ(captions.size(), std::size(kHelpEntries) + std::size(kDialogs));
        for (const std::wstring& caption : captions)
            EXPECT_EQ(AsLanguageFileBytes(caption), c.caption);
    }
}

TEST_F(THelpWindowTest, FirstRunYesOpensTheFirstStep) {
    CopyHelpFiles();
    TBoxAnswerer boxes{IDYES};
    TMainForm form(Options("English.ini"));
    std::vector<std::wstring> captions;
    Run(form, HelpShown(captions));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Texts()[0].find("Your first step"), std::string::npos);
    EXPECT_EQ(captions, std::vector<std::wstring>{L"Chromira Plugin Help"});
}

TEST_F(THelpWindowTest, WithoutTheHelpFileTheEntriesAndHelpButtonsAreOff) {
    StoreSettings();
    TMainForm form(Options("English.ini"));
    std::vector<std::function<bool()>> steps;
    bool entriesOff = true;
    steps.push_back([&] {
        for (I entry : kHelpEntries)
            entriesOff = entriesOff && !form.EnabledAt(RowIndex(entry));
        return true;
    });
    std::vector<const char*> enabled;
    for (const TDialogCase& d : kDialogs) {
        steps.push_back(Command(form, d.opener));
        steps.push_back([&enabled, d] {
            HWND w = FindTopWindow(d.dialog, nullptr, GetCurrentProcessId());
            if (!w) return false;
            if (IsWindowEnabled(FindNamed(w, "btHelp"))) enabled.push_back(d.dialog);
            return true;
        });
        steps.push_back(Press(d.dialog, "btCancel"));
        steps.push_back(Gone(d.dialog));
    }
    Run(form, steps);
    EXPECT_TRUE(entriesOff);
    EXPECT_TRUE(enabled.empty()) << testing::PrintToString(enabled);
    EXPECT_EQ(HelpWindow(), nullptr);
}

} // namespace
