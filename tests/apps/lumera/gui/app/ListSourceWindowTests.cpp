// A list rule whose choices come from another sheet's cells, used through the
// real window: the tab strip renames and deletes that sheet, the Cell menu
// inserts a row above the choices, Ctrl+Z and Ctrl+Y take each back and do it
// again, and the dropdown, typed entries and the saved file follow. A list
// computed from a formula offers, in each row, what it gives there.
#include "GridWindowDriver.h"

#include "io/DocumentIO.h"

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Form!B2 chooses from Lists!$A$1:$A$3 (Red, Green, Blue), refusing others.
LumeraDocument formAndLists() {
    Sheet form(QStringLiteral("Form"), 20, 6);
    form.cellPtr(0, 1)->setValue(QStringLiteral("Colour"));
    DataValidationRule rule;
    rule.validationType.listValues = {QStringLiteral("Lists!$A$1:$A$3")};
    rule.startCol = rule.endCol = 1;
    rule.startRow = rule.endRow = 1;
    form.dataValidations = {rule};
    Sheet lists(QStringLiteral("Lists"), 20, 6);
    const char* items[] = {"Red", "Green", "Blue"};
    for (int r = 0; r < 3; ++r)
        lists.cellPtr(r, 0)->setValue(QString::fromLatin1(items[r]));
    return LumeraDocument(QList<Sheet>{form, lists});
}

struct ListWindow : GridWindowDriver {
    explicit ListWindow(LumeraDocument doc = formAndLists()) : GridWindowDriver(std::move(doc)) {}
    QString source() { return window.document().sheets[0].dataValidations.value(0).validationType.listValues.join(u','); }
    // The dropdown of Form!B2 (or B of another row) as a click on its arrow
    // opens it: its entries, a disabled one marked "(off)".
    QStringList dropdown(int row = 1) {
        clickTab(0);
        // The arrow shows on the current cell.
        if (row != 1)
            click(1, row);
        const QRectF b2 = grid()->viewportRect(1, row, grid()->geometry().cellRect(1, row));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, (b2.topRight() + QPointF(-5, 5)).toPoint());
        QMenu* menu = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
        QStringList entries;
        if (!menu)
            return entries;
        for (QAction* a : menu->actions())
            entries << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
        menu->close();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return entries;
    }
    // Types `text` into Form!B2 (or B of another row); the text of the alert
    // that refuses it, if any.
    QString typeIntoB2(const QString& text, int row = 1) {
        clickTab(0);
        QString alert;
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                alert = box->text() + u'|' + box->informativeText();
                box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
            }
        });
        answer.start();
        type(1, row, text);
        answer.stop();
        if (editor().state().editing.editingCell())
            key(Qt::Key_Escape);
        return alert;
    }
};

} // namespace

TEST(ListSourceWindow, AListFollowsItsSourceSheetThroughTabsMenusAndUndo) {
    ListWindow w;
    const QStringList colours{"Red", "Green", "Blue"};
    EXPECT_EQ(w.dropdown(), colours);

    // Renamed from its tab: the dropdown still offers the three, Blue is taken.
    SheetTabStrip* strip = w.window.sheetTabs();
    QTest::mouseDClick(strip, Qt::LeftButton, {}, strip->tabRect(w.window.document().sheets[1].id)->center().toPoint());
    QLineEdit* rename = strip->renameField();
    ASSERT_TRUE(rename->isVisible());
    rename->selectAll();
    QTest::keyClicks(rename, QStringLiteral("Options"));
    QTest::keyClick(rename, Qt::Key_Return);
    EXPECT_EQ(w.source(), u"Options!$A$1:$A$3");
    EXPECT_EQ(w.dropdown(), colours);
    EXPECT_EQ(w.typeIntoB2(QStringLiteral("Blue")), QString());
    EXPECT_EQ(w.shown(1, 1), u"Blue");

    // A row inserted above Options!A1 from the Cell menu: Blue is still offered.
    w.clickTab(1);
    w.click(0, 0);
    w.trigger("actionInsertRowAbove");
    EXPECT_EQ(w.source(), u"Options!$A$2:$A$4");
    EXPECT_EQ(w.dropdown(), colours);
    EXPECT_EQ(w.typeIntoB2(QStringLiteral("Green")), QString());
    EXPECT_EQ(w.shown(1, 1), u"Green");

    // Ctrl+Z takes back the typing, then the row, which shows its sheet;
    // Ctrl+Y does the row again.
    w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.shown(1, 1), u"Blue");
    w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.editor().state().selection.activeSheetIndex(), 1);
    EXPECT_EQ(w.source(), u"Options!$A$1:$A$3");
    w.key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w.source(), u"Options!$A$2:$A$4");

    // Deleted from its tab, after the question: the dropdown says why it
    // offers nothing, and a typed colour is refused saying the same.
    QString question;
    w.deleteSheetFromTab(1, &question);
    EXPECT_EQ(question, u"Lists on “Form” read “Options”. Delete “Options” all the same?");
    EXPECT_EQ(w.source(), u"#REF!$A$2:$A$4");
    const QString gone = QStringLiteral("The list's source “=#REF!$A$2:$A$4” names no cells of this workbook.");
    EXPECT_EQ(w.dropdown(), QStringList{gone + QStringLiteral(" (off)")});
    EXPECT_EQ(w.typeIntoB2(QStringLiteral("Red")), QStringLiteral("Invalid Entry|") + gone);
    EXPECT_EQ(w.shown(1, 1), u"Blue");

    // Ctrl+Z brings the sheet and the source back; the save writes it.
    w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.source(), u"Options!$A$2:$A$4");
    EXPECT_EQ(w.dropdown(), colours);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lists.xlsx"));
    ASSERT_TRUE(w.window.saveTo(path, DocumentType::Xlsx));
    const Result<LumeraDocument> saved = DocumentIO::openFile(path);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.value().sheets[0].dataValidations.value(0).validationType.listValues,
              QStringList{"Options!$A$2:$A$4"});
}

// The list reads Lists through the defined name Colours: deleting Lists from
// its tab asks first, and the name refers to "#REF!" in the window and the
// saved file, so no sheet given the old name later revives it;
// Ctrl+Z gives the name its cells back.
TEST(ListSourceWindow, AListFromADefinedNameLosesItsCellsWithTheirSheet) {
    LumeraDocument doc = formAndLists();
    doc.sheets[0].dataValidations[0].validationType.listValues = {QStringLiteral("=Colours")};
    NamedRange colours;
    colours.name = QStringLiteral("Colours");
    colours.sheetName = QStringLiteral("Lists");
    colours.endRow = 2;
    colours.workbookScope = true;
    doc.namedRanges = {colours};
    GridWindowDriver w(doc);
    const auto name = [&] { return w.window.document().namedRanges.value(0); };

    QString question;
    w.deleteSheetFromTab(1, &question);
    EXPECT_EQ(question, u"Lists on “Form” read “Lists” through the name “Colours”. Delete “Lists” all the same?");
    EXPECT_EQ(name().formula, QStringLiteral("#REF!"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("names.xlsx"));
    ASSERT_TRUE(w.window.saveTo(path, DocumentType::Xlsx));
    const Result<LumeraDocument> saved = DocumentIO::openFile(path);
    ASSERT_TRUE(saved.ok());
    // A name of deleted cells is read back as one, never as cells of a sheet.
    ASSERT_EQ(saved.value().namedRanges.size(), 1);
    EXPECT_EQ(saved.value().namedRanges[0].formula, QStringLiteral("#REF!"));

    w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(name().formula, std::nullopt);
    EXPECT_EQ(name().sheetName, QStringLiteral("Lists"));
    EXPECT_EQ(w.window.document().sheets.size(), 2);
}

// A dependent list, as templates write it: B2 and B3 offer what INDIRECT of
// their own row's A gives, in the dropdown and for typed entries alike.
TEST(ListSourceWindow, ADependentListOffersWhatItsFormulaGivesInEachRow) {
    LumeraDocument doc = formAndLists();
    Sheet& form = doc.sheets[0];
    form.cellPtr(1, 0)->setValue(QStringLiteral("Lists!$A$1:$A$3"));
    form.cellPtr(2, 0)->setValue(QStringLiteral("Lists!$B$1:$B$2"));
    form.dataValidations[0].validationType.listValues = {QStringLiteral("=INDIRECT($A2)")};
    form.dataValidations[0].endRow = 2;
    doc.sheets[1].cellPtr(0, 1)->setValue(QStringLiteral("Small"));
    doc.sheets[1].cellPtr(1, 1)->setValue(QStringLiteral("Large"));
    ListWindow w(doc);
    EXPECT_EQ(w.dropdown(1), (QStringList{"Red", "Green", "Blue"}));
    EXPECT_EQ(w.dropdown(2), (QStringList{"Small", "Large"}));
    EXPECT_EQ(w.typeIntoB2(QStringLiteral("Red"), 2), QStringLiteral("Invalid Entry|Enter one of: Small, Large."));
    EXPECT_EQ(w.typeIntoB2(QStringLiteral("Large"), 2), QString());
    EXPECT_EQ(w.shown(1, 2), u"Large");
    EXPECT_EQ(w.typeIntoB2(QStringLiteral("Red"), 1), QString());
    EXPECT_EQ(w.shown(1, 1), u"Red");
}
