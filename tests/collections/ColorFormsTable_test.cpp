// The tables of the colour dialog and the point-list dialog: names, places and text numbers.
#include "collections/ColorForms.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "localization/Language.h"

namespace {

const std::string kLanguageDir = TINTGATE_LANGUAGE_SOURCE_DIR;

struct TTable {
    const char* name;
    std::span<const TComponentRow> rows;
    TFormLayout layout;
    TRect client;
};

std::vector<TTable> Tables() {
    return {{"frmColor", ColorFormRows(), LayoutColorForm(), ColorFormClient()},
            {"frmEditColList", EditColListRows(), LayoutEditColList(), EditColListClient()}};
}

} // namespace

TEST(ColorFormsTable, TextNumbersAreInBothLanguageFilesAndOnlyHelpWaits) {
    for (const char* file : {"English.ini", "Russian.ini"}) {
        SCOPED_TRACE(file);
        TLanguage language;
        ASSERT_TRUE(language.LoadFromFile(kLanguageDir + "/" + file));
        language.SelectSection("Messages");
        for (const TTable& t : Tables())
            for (const TComponentRow& row : t.rows) {
                if (row.captionMessage) {
                    EXPECT_FALSE(language.GetMessage(row.captionMessage).empty()) << row.name;
                }
                // Every control is built, Help included.
                EXPECT_FALSE(row.Has(kRowUnbuilt)) << row.name;
            }
        // Window captions, the first point's prefix and the refusal to delete it.
        for (int n : {11, 12, 13, 14, 15, 16})
            EXPECT_FALSE(language.GetMessage(n).empty()) << n;
    }
}
