// Text that users type and files store, in the interface language's code page whatever the
// system's: typed on the keyboard into the named boxes, warned about where it cannot be stored,
// and the first look at the strip readable in both languages. Run once on a Western and once on a
// Cyrillic system code page (TINTGATE_EXPECTED_ACP says which).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "MainWindowTest.h"
#include "ShownTexts.h"
#include "forms/win32/Text.h"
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

INSTANTIATE_TEST_SUITE_P(Languages, TStoredTextTest, testing::Values("English.ini", "Russian.ini"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });

} // namespace
