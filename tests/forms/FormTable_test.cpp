// A definition table's rows as FORM_ROW writes them: the name taken from the id as written, every
// field given by its name, the rest empty.
#include <gtest/gtest.h>

#include <string>

#include "forms/FormTable.h"

namespace {

enum class TId : uint16_t { pnlTools, btRun, mnItem };
using I = TId;
using K = TComponentKind;

constexpr TComponentRow kRows[] = {
    FORM_ROW(I::pnlTools, K::Panel),
    FORM_ROW(I::btRun, K::ToolButton)
        .In(I::pnlTools)
        .Caption("Run", 12)
        .Hint("Run it")
        .Glyph(TGlyph::Back)
        .Flags(kRowBoldCaption | kRowUnbuilt),
    FORM_ROW(TId::mnItem, K::MenuItem).In(I::pnlTools).Hint("", 7).TagFrom(4000),
};
static_assert(RowsInIdOrder(kRows));

TEST(FormTable, RowsWrittenFieldByFieldKeepWhatWasGivenAndNothingElse) {
    const TComponentRow& panel = kRows[0];
    EXPECT_EQ(std::string(panel.name), "pnlTools");
    EXPECT_EQ(panel.kind, K::Panel);
    EXPECT_EQ(panel.parent, kFormParent);
    EXPECT_EQ(std::string(panel.caption) + panel.hint, "");
    EXPECT_EQ(panel.captionMessage + panel.hintMessage + panel.tag + panel.flags, 0);
    EXPECT_EQ(panel.glyph, TGlyph::None);

    const TComponentRow& run = kRows[1];
    EXPECT_EQ(std::string(run.name), "btRun");
    EXPECT_EQ(run.parent, RowIndex(I::pnlTools));
    EXPECT_EQ(std::string(run.caption), "Run");
    EXPECT_EQ(run.captionMessage, 12);
    EXPECT_EQ(std::string(run.hint), "Run it");
    EXPECT_EQ(run.hintMessage, 0);
    EXPECT_EQ(run.tag, 0);
    EXPECT_EQ(run.glyph, TGlyph::Back);
    EXPECT_TRUE(run.Has(kRowBoldCaption) && run.Has(kRowUnbuilt) && !run.Has(kRowGroupStart));

    // The name is the id's own however its enum is spelt; TagFrom counts from the row's id.
    const TComponentRow& item = kRows[2];
    EXPECT_EQ(std::string(item.name), "mnItem");
    EXPECT_EQ(item.hintMessage, 7);
    EXPECT_EQ(item.tag, 4002);

    EXPECT_EQ(At(10, 20, 30, 40), (TRect{10, 20, 40, 60}));
}

} // namespace
