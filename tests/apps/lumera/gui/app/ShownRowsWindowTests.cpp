// Which rows show, asked of every path that meets them in a real window: the
// arrows, Ctrl+arrows, formula pointing with the arrows, a click, and the
// printed page, for each way a sheet hides rows.
#include "../../core/io/RecordingPdfCanvas.h"
#include "GridWindowDriver.h"
#include "io/pdf/PdfPageSetup.h"
#include "io/pdf/PdfPagination.h"
#include "io/pdf/PdfSheetPainter.h"
#include "support/OutlineGroups.h"

#include <functional>

namespace {

// Kind and Amount over rows 1-8; rows 3 and 4 (0-based 2 and 3) are the
// ones a case hides, row 5 holds no amount, row 6 holds 50.
LumeraDocument ledger(const std::function<void(Sheet&)>& hide) {
    Sheet sheet(QStringLiteral("Ledger"), 40, 8);
    sheet.cellPtr(0, 0)->setValue(QStringLiteral("Kind"));
    sheet.cellPtr(0, 1)->setValue(QStringLiteral("Amount"));
    const char* amounts[] = {"10", "20", "30", "", "50", "60", "70"};
    for (int r = 1; r <= 7; ++r) {
        sheet.cellPtr(r, 0)->setValue(r == 2 || r == 3 ? QStringLiteral("x") : QStringLiteral("a"));
        if (*amounts[r - 1])
            sheet.cellPtr(r, 1)->setValue(QString::fromLatin1(amounts[r - 1]));
    }
    hide(sheet);
    return LumeraDocument(QList<Sheet>{sheet});
}

} // namespace

TEST(ShownRowsWindow, KeysPointingClicksAndThePageAgreeOnTheShownRows) {
    struct Case {
        const char* name;
        std::function<void(Sheet&)> hide;
    };
    const Case cases[] = {
        {"hidden by hand", [](Sheet& s) { s.hiddenRows = {2, 3}; }},
        {"filtered out",
         [](Sheet& s) { s.autoFilter = AutoFilter{FilterRange{0, 7, 0, 1}, {{0, {QStringLiteral("a")}}}, {}}; }},
        {"in a collapsed group",
         [](Sheet& s) { s.outlineGroups = {outlineGroup(2, 3, 4)}; }},
        {"of no height", [](Sheet& s) { s.rowHeights = {{2, 0.0}, {3, 0.0}}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridWindowDriver w(ledger(c.hide));
        EditorState& s = w.editor().state();
        const auto current = [&] { return s.selection.selectedCell()->label(); };

        // Arrows step over the hidden rows both ways.
        w.click(1, 1);
        w.key(Qt::Key_Down);
        EXPECT_EQ(current(), "B5");
        w.key(Qt::Key_Up);
        EXPECT_EQ(current(), "B2");
        // Ctrl+Down: the run of amounts ends where the shown rows leave it.
        w.key(Qt::Key_Down, Qt::ControlModifier);
        EXPECT_EQ(current(), "B6");
        w.key(Qt::Key_Up, Qt::ControlModifier);
        EXPECT_EQ(current(), "B2");

        // Pointing with the arrows while a formula is typed steps alike.
        w.click(3, 1);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("="));
        w.key(Qt::Key_Down);
        EXPECT_EQ(s.editing.formulaBarText(), "=D5");
        w.key(Qt::Key_Up);
        EXPECT_EQ(s.editing.formulaBarText(), "=D2");
        w.key(Qt::Key_Down, Qt::ShiftModifier);
        EXPECT_EQ(s.editing.formulaBarText(), "=D2:D5");
        w.key(Qt::Key_Escape);

        // The hidden rows take no room: just below row 2 lies row 5.
        const GridGeometry& g = w.grid()->geometry();
        EXPECT_EQ(g.rowHeight(2) + g.rowHeight(3), 0);
        const QRectF below = w.grid()->viewportRect(1, 2, g.cellRect(1, 2));
        QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, QPoint(int(below.center().x()), int(below.top()) + 2));
        EXPECT_EQ(current(), "B5");

        // The page prints the rows the grid shows.
        const Sheet& sheet = w.sheet();
        const PdfPageSetup setup =
            PdfPageSetup::forExport(sheet.name, QStringLiteral("A4"), false, true, true);
        const PdfSheetLayout layout = PdfSheetLayout::paginate(sheet, setup);
        RecordingPdfCanvas canvas;
        PdfSheetPainter(sheet, layout).paint(canvas);
        const QStringList printed = canvas.texts(0);
        EXPECT_TRUE(printed.contains("10") && printed.contains("50")) << printed.join(u' ').toStdString();
        EXPECT_FALSE(printed.contains("20") || printed.contains("30")) << printed.join(u' ').toStdString();
    }
}
