/*
 * Checks how a single cell stores entered content, a formula and a computed result, and how a
 * sheet stores such cells. The cell tests feed text through the typing setters and the typed ones,
 * then read back kind, number and text. Formula, content and result are set and cleared
 * separately, so the later cases change one and confirm that the others survive, in copies as
 * well. The last test moves up to the sheet, covering copy-on-write and resizing.
 */
#include "model/Cell.h"
#include "support/QtPrinters.h"
#include "model/Sheet.h"

#include <gtest/gtest.h>

namespace {

// A parsed form that reads "R<row>C<col>" wherever it stands.
class PositionFormula : public SharedFormula {
public:
    // The text depends on the position alone, so one object gives "R4C2" for (4, 2) and "R5C2" for
    // (5, 2).
    QString textAt(int row, int col) const override { return QStringLiteral("R%1C%2").arg(row).arg(col); }
};

} // namespace

TEST(Cell, EnteredTextIsTypedAndReadsBackExactly) {
    struct Case {
        const char* raw;
        Cell::Kind kind;
        double number;
    };
    // Text must match a number as a whole to become one: the leading space in " 12" and the comma
    // in "1,200" leave both as Text, whose number reads 0.
    const Case cases[] = {
        {"", Cell::Kind::Empty, 0},        {"42", Cell::Kind::Number, 42}, {"1.50", Cell::Kind::Number, 1.5},
        {"1e3", Cell::Kind::Number, 1000}, {"-0", Cell::Kind::Number, 0},  {"TRUE", Cell::Kind::Boolean, 1},
        {"false", Cell::Kind::Boolean, 0}, {" 12", Cell::Kind::Text, 0},   {"#N/A", Cell::Kind::Text, 0},
        {"1,200", Cell::Kind::Text, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        Cell cell;
        cell.setValue(QString::fromUtf8(c.raw));
        EXPECT_EQ(cell.kind(), c.kind);
        // This comparison treats -0.0 and 0 as equal, so the "-0" row does not check the sign.
        EXPECT_EQ(cell.number(), c.number);
        EXPECT_EQ(cell.value(), QString::fromUtf8(c.raw));
        EXPECT_FALSE(cell.hasFormula());
    }
    // Only a text that differs from the number's own text is kept.
    Cell n;
    n.setNumber(2.5, QStringLiteral("2.5"));
    EXPECT_TRUE(n.content().typedText().isEmpty());
    n.setNumber(2.5, QStringLiteral("2.50"));
    EXPECT_EQ(n.value(), "2.50");
}

TEST(Cell, FormulaEntersOnceAndTextStaysText) {
    Cell cell;
    cell.setValue(QStringLiteral("=A1+1"));
    EXPECT_TRUE(cell.hasFormula());
    EXPECT_EQ(cell.formula(), "A1+1");
    // The formula is held apart from the content, so with no result set the cell has a formula yet
    // its kind is Empty.
    EXPECT_EQ(cell.kind(), Cell::Kind::Empty);
    EXPECT_EQ(cell.value(), "");

    Cell text;
    text.setText(QStringLiteral("=A1"));
    EXPECT_FALSE(text.hasFormula());
    EXPECT_EQ(text.kind(), Cell::Kind::Text);
    // setText skips the typing that setValue does: "123" stays Text here, where setValue would
    // make it a Number.
    text.setText(QStringLiteral("123"));
    EXPECT_EQ(text.kind(), Cell::Kind::Text);
    EXPECT_EQ(text.value(), "123");
}

TEST(Cell, SharedFormulaTextComesFromItsPosition) {
    const SharedFormulaRef form(new PositionFormula);
    Cell a;
    a.setSharedFormula(form, 4, 2);
    Cell b = a;
    // Setting the same form again gives b its own position; a still reads from row 4 although both
    // point to one form.
    b.setSharedFormula(form, 5, 2);
    EXPECT_EQ(a.formula(), "R4C2");
    EXPECT_EQ(b.formula(), "R5C2");
    EXPECT_EQ(a.sharedFormula(), b.sharedFormula());
    b.setFormula(QStringLiteral("own"));
    EXPECT_EQ(b.sharedFormula(), nullptr);
    EXPECT_EQ(b.formula(), "own");
}

TEST(Cell, ResultsKeepTheirTypeAndText) {
    Cell cell;
    cell.setComputedValue(QStringLiteral("1.50"));
    EXPECT_EQ(cell.result().kind(), CellKind::Number);
    EXPECT_EQ(cell.computedValue(), "1.50");
    // Differs from entered text, where setValue turns "false" into a Boolean.
    cell.setComputedValue(QStringLiteral("true")); // only the exact words are booleans
    EXPECT_EQ(cell.result().kind(), CellKind::Text);
    cell.setResult(CellValue::fromText(QStringLiteral("123")));
    EXPECT_EQ(cell.result().kind(), CellKind::Text);
    EXPECT_EQ(cell.displayValue(), "123");
    cell.setResult(CellValue::error(QStringLiteral("#DIV/0!")));
    EXPECT_EQ(cell.computedValue(), "#DIV/0!");
    EXPECT_FALSE(cell.isEmpty());
    // An empty result still counts as a result, so hasComputedValue and isEmpty are both true.
    cell.setComputedValue(QString());
    EXPECT_TRUE(cell.hasComputedValue());
    EXPECT_TRUE(cell.isEmpty());
}

// A file's formula cell holds its cached value as content and as result; the
// two share one slot until they differ, and every change of one leaves the
// other as it was, in copies too.
TEST(Cell, ContentBesideAFormulaStaysItsOwnThroughResultChanges) {
    const SharedFormulaRef form(new PositionFormula);
    const struct Case {
        const char* name;
        CellValue content;
        // A result that differs from content, used to force the two apart.
        CellValue other;
    } cases[] = {
        {"number", CellValue::number(7), CellValue::number(8)},
        {"text", CellValue::fromText(QStringLiteral("cached")), CellValue::fromText(QStringLiteral("new"))},
        {"typed number", CellValue::number(1.5, QStringLiteral("1.50")), CellValue::error(QStringLiteral("#N/A"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cell cell;
        cell.setContent(c.content);
        cell.setSharedFormula(form, 1, 2);
        EXPECT_FALSE(cell.hasComputedValue());
        EXPECT_EQ(cell.content(), c.content);
        // Content and result are now equal, and the copy is taken in that state, so the changes
        // below must leave it alone.
        cell.setResult(c.content);
        Cell copy = cell;
        EXPECT_EQ(copy.content(), c.content);
        EXPECT_EQ(copy.result(), c.content);
        // The result changes: the content stays.
        cell.setResult(c.other);
        EXPECT_EQ(cell.result(), c.other);
        EXPECT_EQ(cell.content(), c.content);
        EXPECT_EQ(copy.result(), c.content);
        cell.clearComputedValue();
        EXPECT_EQ(cell.content(), c.content);
        cell.clearFormula();
        EXPECT_TRUE(cell.isEmpty() == false && !cell.hasFormula());
        EXPECT_EQ(cell.value(), c.content.text());
        // The content changes or goes: the shared result stays.
        copy.setNumber(99);
        EXPECT_EQ(copy.result(), c.content);
        EXPECT_EQ(copy.number(), 99);
        Cell cleared = copy;
        // The copy arrives with content 99 beside the old result. These steps make the two equal
        // again, so clearValue has to remove the content without taking the result along.
        cleared.setResult(c.content);
        cleared.setContent(c.content);
        cleared.setResult(c.content);
        cleared.clearValue();
        EXPECT_EQ(cleared.kind(), Cell::Kind::Empty);
        EXPECT_EQ(cleared.result(), c.content);
        EXPECT_EQ(cleared.formula(), "R1C2");
        cleared.clearComputedValue();
        cleared.clearFormula();
        // Content, result and formula must all be gone before a cell is default.
        EXPECT_TRUE(cleared.isDefault());
    }
}

TEST(Sheet, CopiesShareUntilWrittenAndCountsAreTheGrid) {
    Sheet sheet(QStringLiteral("S"), 1000, 26);
    sheet.cellPtr(10, 3)->setValue(QStringLiteral("7"));
    Sheet copy = sheet;
    EXPECT_TRUE(copy.sharesCellsWith(sheet));
    // The first write ends the sharing, so the 8 lands in the copy and the original keeps its 7.
    copy.cellPtr(10, 3)->setValue(QStringLiteral("8"));
    EXPECT_FALSE(copy.sharesCellsWith(sheet));
    EXPECT_EQ(sheet.cellAt(10, 3).value(), "7");
    EXPECT_EQ(copy.cellAt(10, 3).value(), "8");

    // Cells never written read as default and are not visited.
    int visited = 0;
    copy.forEachStoredCell([&](int r, int c, const Cell& cell) {
        ++visited;
        EXPECT_EQ(r, 10);
        EXPECT_EQ(c, 3);
        EXPECT_EQ(cell.number(), 8);
    });
    EXPECT_EQ(visited, 1);

    // Shrinking drops what falls outside; growing brings back default cells.
    copy.resize(5, 2);
    // Outside the grid cellPtr returns null, so callers must stay within the size or check.
    EXPECT_EQ(copy.cellPtr(10, 3), nullptr);
    // Position (10, 3) is inside the grid again, but its old 8 must not reappear.
    copy.ensureSize(20, 4);
    EXPECT_EQ(copy.cellAt(10, 3).value(), "");
    EXPECT_EQ(copy.rowCount(), 20);
    EXPECT_EQ(copy.columnCount(), 4);
    // Sizes are clamped at both ends: rows to kMaxRows, and -3 columns to 0.
    copy.resize(kMaxRows + 5, -3);
    EXPECT_EQ(copy.rowCount(), kMaxRows);
    EXPECT_EQ(copy.columnCount(), 0);
}
