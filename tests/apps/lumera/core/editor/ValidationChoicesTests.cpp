#include "EditorFixture.h"
#include "editor/ValidationChoices.h"

#include <gtest/gtest.h>

namespace {

LumeraDocument twoSheets() {
    Sheet first(QStringLiteral("Sheet1"), 6, 3);
    first.cellPtr(0, 0)->setValue(QStringLiteral("Red"));
    first.cellPtr(2, 0)->setValue(QStringLiteral("Blue")); // A2 stays empty
    first.cellPtr(3, 0)->setFormula(QStringLiteral("1+1"));
    first.cellPtr(3, 0)->setComputedValue(QStringLiteral("2"));
    Sheet second(QStringLiteral("My data"), 4, 2);
    second.cellPtr(0, 1)->setValue(QStringLiteral("x"));
    second.cellPtr(1, 1)->setValue(QStringLiteral("y"));
    return LumeraDocument(QList<Sheet>{first, second});
}

TEST(ValidationChoices, ARangeSourceOffersTheShownValuesOfItsCells) {
    const LumeraDocument doc = twoSheets();
    const struct {
        QStringList items;
        QStringList values;
    } cases[] = {
        {{"Yes", "No"}, {"Yes", "No"}},
        {{"$A$1:$A$5"}, {"Red", "Blue", "2"}},
        {{"=A4:A1"}, {"Red", "Blue", "2"}},
        {{"Sheet1!$A$1"}, {"Red"}},
        {{"'My data'!$B$1:$B$4"}, {"x", "y"}},
        {{"'my DATA'!B1:B2"}, {"x", "y"}},
        {{"my DATA!B2"}, {"my DATA!B2"}}, // a bare name holds no space: no range
        {{"Missing!A1:A3"}, {}},
        {{"A1 B2"}, {"A1 B2"}},
        {{"=1+1"}, {"=1+1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items.join(u',').toStdString());
        EXPECT_EQ(ValidationChoices::values(doc, 0, c.items), c.values);
    }
}

TEST(ValidationChoices, AChoiceIsCommittedAsTextInOneUndoStep) {
    EditorFixture f(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 5, 3)}));
    const size_t steps = f.undo.done;
    f.editor.values().setCellChoice({0, 0}, QStringLiteral("=1+1"));
    EXPECT_FALSE(f.sheet().cellAt(0, 0).hasFormula());
    EXPECT_EQ(f.sheet().cellAt(0, 0).displayValue(), QStringLiteral("=1+1"));
    f.editor.values().setCellChoice({1, 0}, QStringLiteral("12"));
    EXPECT_EQ(f.sheet().cellAt(0, 1).displayValue(), QStringLiteral("12"));
    EXPECT_EQ(f.undo.done, steps + 2);
    f.undo.undo();
    f.undo.undo();
    EXPECT_EQ(f.sheet().cellAt(0, 0).displayValue(), QString());
}

} // namespace
