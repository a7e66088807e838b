// Every window's definition table and layout against the rules of the kit: every component named
// once, under a parent made before it that can hold it, placed inside that parent and clear of its
// siblings at every size the window takes, and every text number and Tag present in both shipped
// language files. A new window is one row of kWindows.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "collections/CollectionOrganizer.h"
#include "collections/ColorForms.h"
#include "examples/ExampleEditorModel.h"
#include "examples/MasterFormTable.h"
#include "examples/TranslateExampleModel.h"
#include "localization/Language.h"
#include "localization/ProfileFile.h"
#include "workspace/ExperienceForms.h"
#include "workspace/LanguageForm.h"
#include "workspace/Layout.h"
#include "workspace/MainFormTable.h"

namespace {

using K = TComponentKind;

const std::string kLanguageDir = TINTGATE_LANGUAGE_SOURCE_DIR;

struct TPlacedAt {
    TRect client; // the form's client area, in which rows without a parent are placed
    TFormLayout layout;
};

struct TWindowCase {
    const char* name;
    std::span<const TComponentRow> rows;
    // The layouts at the sizes the window takes: one for a fixed dialog.
    std::function<std::vector<TPlacedAt>()> layouts;
    bool everyRowTagged = false; // its texts all come from "Common" by Tag
};

TPlacedAt Fixed(TRect client, TFormLayout layout) {
    return {client, std::move(layout)};
}

std::vector<TPlacedAt> MainWindowSizes() {
    const TSize m = MinimumWindowSize();
    struct TSizeCase {
        int32_t width, height, scrollBar;
    };
    // The minimum less a dialog frame and caption, the usual screens, odd sizes and both bar widths.
    const TSizeCase sizes[] = {{m.width - 6, m.height - 25, 17},
                               {m.width, m.height, 16},
                               {1024, 768, 17},
                               {1280, 1024, 17},
                               {1281, 1023, 16},
                               {1600, 1200, 17},
                               {1920, 1080, 16},
                               {2561, 1441, 21}};
    std::vector<TPlacedAt> out;
    // A 16-bit document widens the read-out ("255 (65535)").
    for (const bool deep : {false, true})
        for (const TSizeCase& s : sizes)
            out.push_back(
                {{0, 0, s.width, s.height}, LayoutMainWindow(s.width, s.height, {s.scrollBar, deep})});
    return out;
}

std::vector<TPlacedAt> OrganizerSizes() {
    const TRect client = CollectionOrganizerClient();
    const TRect least = CollectionOrganizerMinimumClient();
    return {{client, LayoutCollectionOrganizer(client.right, client.bottom)},
            {least, LayoutCollectionOrganizer(least.right, least.bottom)},
            {{0, 0, 900, 700}, LayoutCollectionOrganizer(900, 700)}};
}

const TWindowCase kWindows[] = {
    {kMainFormName, MainFormRows(), MainWindowSizes},
    {kLanguageFormName, LanguageFormRows(),
     [] { return std::vector{Fixed(LanguageFormClient(), LayoutLanguageForm())}; }},
    {kSaveExperienceFormName, SaveExperienceFormRows(),
     [] { return std::vector{Fixed(SaveExperienceFormClient(), LayoutSaveExperienceForm())}; }},
    {kEditExperienceFormName, EditExperienceFormRows(),
     [] { return std::vector{Fixed(EditExperienceFormClient(), LayoutEditExperienceForm())}; }},
    {kSelectLanguageFormName, SelectLanguageFormRows(),
     [] { return std::vector{Fixed(SelectLanguageFormClient(), LayoutSelectLanguageForm())}; }},
    {kColorFormName, ColorFormRows(),
     [] { return std::vector{Fixed(ColorFormClient(), LayoutColorForm())}; }},
    {kEditColListName, EditColListRows(),
     [] { return std::vector{Fixed(EditColListClient(), LayoutEditColList())}; }},
    {kCollectionOrganizerName, CollectionOrganizerRows(), OrganizerSizes},
    {kMasterFormName, MasterFormRows(),
     [] { return std::vector{Fixed(MasterFormClient(), LayoutMasterForm())}; }, true},
    {kMasterEditFormName, MasterEditFormRows(),
     [] { return std::vector{Fixed(MasterEditFormClient(), LayoutMasterEditForm())}; }, true},
    {kTranslateExampleFormName, TranslateExampleFormRows(),
     [] { return std::vector{Fixed(TranslateExampleFormClient(), LayoutTranslateExampleForm())}; }, true},
};

int32_t W(const TRect& r) {
    return r.right - r.left;
}
int32_t H(const TRect& r) {
    return r.bottom - r.top;
}

// A drop-down list's rectangle includes its open list; only the closed box takes room.
TRect Footprint(const TFormLayout& layout, const TComponentRow& row) {
    TRect r = layout.RectAt(row.id);
    if (row.kind == K::Combo) r.bottom = r.top + 24;
    return r;
}

bool Overlap(const TRect& a, const TRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// What may hold a row of each kind.
bool ParentFits(const TComponentRow& row, const TComponentRow* parent) {
    if (row.kind == K::MenuItem) return parent && parent->kind == K::PopupMenu;
    if (row.kind == K::PopupMenu) return !parent;
    return !parent || parent->kind == K::Panel || parent->kind == K::GroupBox || parent->kind == K::Pane;
}

class TWindowTables : public testing::TestWithParam<TWindowCase> {};

TEST_P(TWindowTables, EveryRowNamedOnceUnderAParentMadeBeforeIt) {
    const TWindowCase& w = GetParam();
    std::set<std::string> names{w.name};
    std::set<int32_t> tags;
    for (const TComponentRow& row : w.rows) {
        EXPECT_TRUE(names.insert(row.name).second) << "named twice: " << row.name;
        const TComponentRow* parent = row.parent == kFormParent ? nullptr : &w.rows[row.parent];
        // Created in table order: a parent's window must exist before its children's.
        if (parent) {
            EXPECT_LT(row.parent, row.id) << row.name;
        }
        EXPECT_TRUE(ParentFits(row, parent)) << row.name << " in " << (parent ? parent->name : "the form");
        // Only flat tool buttons draw glyphs; a glyph button has no caption of its own.
        if (row.glyph != TGlyph::None) {
            EXPECT_EQ(row.kind, K::ToolButton) << row.name;
            EXPECT_STREQ(row.caption, "") << row.name;
        }
        if (row.tag) {
            EXPECT_TRUE(tags.insert(row.tag).second) << "Tag " << row.tag << " twice: " << row.name;
        } else {
            EXPECT_FALSE(w.everyRowTagged) << "no Tag: " << row.name;
        }
    }
    EXPECT_EQ(names.size(), w.rows.size() + 1);
}

TEST_P(TWindowTables, EveryWindowPlacedInsideItsParentAndClearOfItsSiblings) {
    const TWindowCase& w = GetParam();
    for (const TPlacedAt& at : w.layouts()) {
        SCOPED_TRACE(testing::Message() << W(at.client) << "x" << H(at.client));
        const TFormLayout& l = at.layout;
        for (const TComponentRow& row : w.rows) {
            // Every window of the table is placed, and only they are.
            EXPECT_EQ(l.PlacedAt(row.id), row.Windowed()) << row.name;
            if (!row.Windowed() || !l.PlacedAt(row.id) || !l.VisibleAt(row.id)) continue;
            const TRect r = Footprint(l, row);
            EXPECT_TRUE(W(r) >= 0 && H(r) >= 0) << row.name;
            TRect parent{0, 0, W(at.client), H(at.client)};
            if (row.parent != kFormParent) {
                ASSERT_TRUE(l.PlacedAt(row.parent)) << row.name << " in unplaced " << w.rows[row.parent].name;
                const TRect& p = l.RectAt(row.parent);
                parent = {0, 0, W(p), H(p)};
            }
            EXPECT_TRUE(r.left >= parent.left && r.top >= parent.top && r.right <= parent.right &&
                        r.bottom <= parent.bottom)
                << row.name << " leaves "
                << (row.parent == kFormParent ? "the form" : w.rows[row.parent].name);
            for (const TComponentRow& other : w.rows)
                if (other.id < row.id && other.Windowed() && other.parent == row.parent &&
                    l.PlacedAt(other.id) && l.VisibleAt(other.id)) {
                    EXPECT_FALSE(Overlap(r, Footprint(l, other))) << row.name << " overlaps " << other.name;
                }
        }
    }
}

TEST_P(TWindowTables, EveryTextNumberAndTagIsInBothLanguageFiles) {
    const TWindowCase& w = GetParam();
    for (const char* file : {"English.ini", "Russian.ini"}) {
        SCOPED_TRACE(file);
        TLanguage language;
        ASSERT_TRUE(language.LoadFromFile(kLanguageDir + "/" + file));
        language.SelectSection("Messages");
        const std::optional<TProfileFile> ini = TProfileFile::FromFile(kLanguageDir + "/" + file);
        ASSERT_TRUE(ini);
        for (const TComponentRow& row : w.rows) {
            for (int n : {int{row.captionMessage}, int{row.hintMessage}}) {
                if (!n) continue;
                const std::string text = language.GetMessage(n);
                EXPECT_FALSE(text.empty()) << row.name << " Messages " << n;
                // Captions and hints are shown as they stand: no values put into them.
                EXPECT_EQ(text.find('%'), std::string::npos) << row.name << " Messages " << n;
            }
            // A Tag's texts replace the row's own; rows the window fills itself have none.
            if (row.tag && (*row.caption || *row.hint)) {
                EXPECT_FALSE(ini->ReadString("Common", std::to_string(row.tag)).empty())
                    << row.name << " Tag " << row.tag;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllWindows, TWindowTables, testing::ValuesIn(kWindows),
                         [](const testing::TestParamInfo<TWindowCase>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
