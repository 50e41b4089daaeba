/*
 * Checks that find results belong to the active sheet: one search runs on the first sheet, then
 * only the active sheet index changes, and the matches read next must be the second sheet's.
 */
#include "EditorFixture.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

LumeraDocument twoSheets() {
    return LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 5, 3),
                           LumeraDocument::newSheet(QStringLiteral("Sheet 2"), 5, 3)});
}

void switchTo(EditorFixture& e, int index) {
    e.state().selection.activeSheetIndex = index;
}

TEST(FindCommands, MatchesFollowTheActiveSheet) {
    EditorFixture e(twoSheets());
    e.editor.values().setCellValue(addressOf("A1"), QStringLiteral("apple"));
    switchTo(e, 1);
    e.editor.values().setCellValue(addressOf("C4"), QStringLiteral("apple pie"));
    e.editor.values().setCellValue(addressOf("A2"), QStringLiteral("apple"));
    switchTo(e, 0);
    e.state().find.showFindBar = true;
    e.state().find.findText = QStringLiteral("apple");
    e.editor.find().performFind();
    EXPECT_EQ(e.state().find.findMatches(), QList<CellAddress>({addressOf("A1")}));
    switchTo(e, 1);
    // No second performFind is needed. C4 was written before A2, yet A2 comes first because
    // matches go by row, so findNext moves from index 0 to C4.
    EXPECT_EQ(e.state().find.findMatches(), QList<CellAddress>({addressOf("A2"), addressOf("C4")}));
    EXPECT_EQ(e.state().find.findMatchIndex(), 0);
    e.editor.find().findNext();
    EXPECT_EQ(e.state().selection.selectedCell(), addressOf("C4"));
}

} // namespace
