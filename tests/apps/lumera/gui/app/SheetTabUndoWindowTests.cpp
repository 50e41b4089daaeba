// A sheet deleted from its tab comes back with Ctrl+Z as a user presses it,
// and every formula that read it, directly or through another sheet, is
// computed again.
#include "GridWindowDriver.h"

#include "formula/WorkbookCalculator.h"

#include <QUndoStack>

namespace {

// Chain reads Report, Report reads Data.
LumeraDocument dataReportChain() {
    const std::pair<const char*, std::vector<std::pair<const char*, const char*>>> sheets[] = {
        {"Data", {{"A1", "1"}, {"A2", "5"}}},
        {"Report", {{"A1", "=Data!A1+1"}}},
        {"Chain", {{"A1", "=Report!A1*2"}}},
    };
    QList<Sheet> list;
    for (const auto& [name, cells] : sheets) {
        Sheet sheet(QString::fromUtf8(name), 100, 26);
        for (const auto& [ref, text] : cells) {
            const auto at = LumeraDocument::parseCellRef(QString::fromUtf8(ref));
            const QString t = QString::fromUtf8(text);
            if (t.startsWith(u'='))
                sheet.cellPtr(at->row, at->col)->setFormula(t.mid(1));
            else
                sheet.cellPtr(at->row, at->col)->setValue(t);
        }
        list.append(sheet);
    }
    LumeraDocument doc(list);
    WorkbookCalculator().recalculateAll(doc);
    return doc;
}

struct ChainWindow : GridWindowDriver {
    ChainWindow() : GridWindowDriver(dataReportChain()) {}
    const Sheet* named(const char* name) {
        for (const Sheet& s : doc().sheets)
            if (s.name == QString::fromUtf8(name))
                return &s;
        return nullptr;
    }
    QString at(const char* sheet, const char* ref) {
        const auto a = LumeraDocument::parseCellRef(QString::fromUtf8(ref));
        return named(sheet)->cellAt(a->row, a->col).displayValue();
    }
    void deleteFromTab(const char* name, QString* question = nullptr) {
        for (int i = 0; i < doc().sheets.size(); ++i)
            if (doc().sheets[i].name == QString::fromUtf8(name))
                return deleteSheetFromTab(i, question);
    }
    // Every shown value equals a fresh calculation of the workbook.
    void expectComputed() {
        LumeraDocument fresh = doc();
        WorkbookCalculator().recalculateAll(fresh);
        for (int s = 0; s < doc().sheets.size(); ++s)
            doc().sheets[s].forEachStoredCell([&](int row, int col, const Cell& cell) {
                EXPECT_EQ(cell.displayValue(), fresh.sheets[s].cellAt(row, col).displayValue())
                    << doc().sheets[s].name.toStdString() << '!' << CellAddress{col, row}.label().toStdString();
            });
    }
};

} // namespace

// Ctrl+Z with the keyboard where the delete left it, and after a click on a
// cell of the grid; Ctrl+Y deletes the sheet again.
TEST(SheetTabUndoWindow, CtrlZBringsBackASheetDeletedFromItsTab) {
    for (const bool clickGrid : {false, true}) {
        SCOPED_TRACE(clickGrid ? "after a click on the grid" : "where the delete left the keyboard");
        ChainWindow w;
        const int steps = w.window.undoStack()->count();
        QString question;
        w.deleteFromTab("Data", &question);
        EXPECT_EQ(question, u"Formulas on “Report” read “Data”. Delete “Data” all the same?");
        ASSERT_EQ(w.named("Data"), nullptr);
        EXPECT_EQ(w.window.undoStack()->count(), steps + 1);
        EXPECT_EQ(w.at("Report", "A1"), u"#REF!");
        EXPECT_EQ(w.at("Chain", "A1"), u"#REF!");
        if (clickGrid)
            w.click(1, 1);
        EXPECT_EQ(QApplication::focusWidget(), w.grid());

        w.key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_NE(w.named("Data"), nullptr);
        EXPECT_EQ(w.doc().sheets[0].name, u"Data");
        EXPECT_EQ(w.at("Data", "A1"), u"1");
        EXPECT_EQ(w.at("Data", "A2"), u"5");
        EXPECT_EQ(w.at("Report", "A1"), u"2");
        EXPECT_EQ(w.at("Chain", "A1"), u"4");
        w.expectComputed();

        w.key(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(w.named("Data"), nullptr);
        EXPECT_EQ(w.at("Report", "A1"), u"#REF!");
        EXPECT_EQ(w.at("Chain", "A1"), u"#REF!");
        w.expectComputed();
    }
}

// The question names each kind of reader once, with all its sheets; a
// formula still being typed is committed before the tab's menu opens, and
// counts.
TEST(SheetTabUndoWindow, TheDeleteQuestionNamesEachKindOnce) {
    ChainWindow w;
    w.clickTab(2); // Chain
    w.click(1, 0);
    for (const QChar c : QStringLiteral("=Data!A2"))
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
    QString question;
    w.deleteFromTab("Data", &question);
    EXPECT_EQ(question, u"Formulas on “Report” and “Chain” read “Data”. Delete “Data” all the same?");
    EXPECT_EQ(w.named("Chain")->cellAt(0, 1).displayValue(), u"#REF!");
    w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.at("Chain", "B1"), u"5");
}

namespace {

// Summary totals the months its column S lists, through INDIRECT: no formula
// names them, so only the totals tell when one of them goes.
LumeraDocument monthsBook() {
    QList<Sheet> list;
    Sheet summary(QStringLiteral("Summary"), 20, 26);
    summary.cellPtr(0, 0)->setFormula(QStringLiteral(
        "SUMPRODUCT(SUMIF(INDIRECT(\"'\"&S1:S3&\"'!A2:A8\"),\"x\",INDIRECT(\"'\"&S1:S3&\"'!B2:B8\")))"));
    summary.cellPtr(1, 0)->setFormula(QStringLiteral("SUMPRODUCT(COUNTIF(INDIRECT(S1:S3&\"!A2:A8\"),\"x\"))"));
    const char* months[] = {"Jan", "Feb", "Mar"};
    for (int m = 0; m < 3; ++m) {
        summary.cellPtr(m, 18)->setValue(QString::fromLatin1(months[m]));
        Sheet month(QString::fromLatin1(months[m]), 20, 4);
        for (int r = 1; r <= 2; ++r) {
            month.cellPtr(r, 0)->setValue(QStringLiteral("x"));
            month.cellPtr(r, 1)->setValue(QString::number(100 * (m + 1)));
        }
        list.append(month);
    }
    list.prepend(summary);
    LumeraDocument doc(list);
    WorkbookCalculator().recalculateAll(doc);
    return doc;
}

} // namespace

// A summary over a list of sheets shows #REF! once a listed sheet is renamed
// or deleted from its tab, never a smaller total; Ctrl+Z brings the total back.
TEST(SheetTabUndoWindow, ASummaryOverListedSheetsShowsAMissingOne) {
    GridWindowDriver w(monthsBook());
    const auto summary = [&] {
        const Sheet& s = w.doc().sheets[0];
        return s.cellAt(0, 0).displayValue() + u',' + s.cellAt(1, 0).displayValue();
    };
    ASSERT_EQ(summary(), u"1200,6");

    SheetTabStrip* strip = w.window.sheetTabs();
    QTest::mouseDClick(strip, Qt::LeftButton, {}, strip->tabRect(w.doc().sheets[2].id)->center().toPoint());
    QLineEdit* field = strip->renameField();
    ASSERT_TRUE(field->isVisible());
    QTest::keyClicks(field, QStringLiteral("February"));
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(w.doc().sheets[2].name, u"February");
    EXPECT_EQ(summary(), u"#REF!,#REF!");
    w.clickTab(0);
    EXPECT_EQ(w.shown(0, 0), u"#REF!");

    w.key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(w.doc().sheets[2].name, u"Feb");
    EXPECT_EQ(summary(), u"1200,6");

    w.deleteSheetFromTab(3);
    ASSERT_EQ(w.doc().sheets.size(), 3);
    EXPECT_EQ(summary(), u"#REF!,#REF!");
    w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(summary(), u"1200,6");
}
