/*
 * Tests the function browser on its own: the category chips and the search text together narrow
 * the catalogue, and a click or Return reports the chosen function by a signal. The helpers read
 * the names, the count line and the chips from the child widgets, so the tests see what a user
 * would see. Closing the browser and remembering its search are left to whoever listens, a part
 * the tests play with local variables.
 */
#include "support/GuiTestEnvironment.h"
#include "support/QtPrinters.h"
#include "themes/SuiteTheme.h"
#include "formula/InsertFunctionBrowser.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

namespace {

struct Browser {
    InsertFunctionBrowser widget;
    // Both pointers are looked up inside widget, so they must be declared after it.
    QLineEdit* search = widget.findChild<QLineEdit*>();
    QListView* list = widget.findChild<QListView*>();

    Browser() {
        widget.setPalette(lightTestPalette());
        widget.show();
    }

    // Finds a category button by its exact text and gives null when there is none.
    QAbstractButton* chip(const QString& name) const {
        for (auto* b : widget.findChildren<QAbstractButton*>())
            if (b->text() == name)
                return b;
        return nullptr;
    }
    // Known by its ending, since the singular is used for one match: "1 result" but "0 results".
    // An empty string means no such label was found.
    QString countLine() const {
        for (auto* l : widget.findChildren<QLabel*>())
            if (l->text().endsWith(u"result") || l->text().endsWith(u"results"))
                return l->text();
        return {};
    }
    QStringList rows() const {
        QStringList out;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            out.append(list->model()->index(r, 0).data().toString().section(u'(', 0, 0));
        return out;
    }
    // Clears the old search first, as the keys would otherwise be added to it. The keys arrive one
    // by one, so "sum" filters for "s" and "su" on the way.
    void type(const QString& text) {
        search->clear();
        QTest::keyClicks(search, text);
    }
    void clickRow(int row) {
        // Row positions are reliable only after pending layout work has run. The check below then
        // reports a row that has no place in the list.
        QCoreApplication::processEvents();
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        EXPECT_TRUE(rect.isValid()) << row;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
};

// Counts the pixels whose red, green and blue each differ from the accent by less than 40, which
// also takes in the softer edges of drawn text. The area includes its last row and column and must
// lie within the image.
int accentPixels(const QImage& image, const QRect& area, const QColor& accent) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - accent.red()) < 40 && std::abs(c.green() - accent.green()) < 40 &&
                std::abs(c.blue() - accent.blue()) < 40)
                ++count;
        }
    return count;
}

} // namespace

TEST(InsertFunctionBrowser, ListsTheCatalogueByCategoryAndSearch) {
    Browser b;
    EXPECT_EQ(b.rows().size(), 161);
    EXPECT_EQ(b.rows().first(), "SUM");
    EXPECT_EQ(b.countLine(), "161 results");

    QTest::mouseClick(b.chip("Financial"), Qt::LeftButton);
    EXPECT_EQ(b.widget.category(), FunctionCategory::Financial);
    EXPECT_EQ(b.rows().size(), 9);
    EXPECT_EQ(b.countLine(), "9 results");
    // A blank search filters nothing, so the nine functions of the category remain.
    b.type(" ");
    EXPECT_EQ(b.rows().size(), 9);

    QTest::mouseClick(b.chip("All"), Qt::LeftButton);
    // The match ignores case and may fall anywhere in the name, so "sum" also finds DSUM. The rows
    // are compared in order as well.
    const struct {
        const char* search;
        QStringList rows;
        const char* count;
    } cases[] = {
        {"sum", {"SUM", "SUMIF", "SUMIFS", "SUMPRODUCT", "DSUM"}, "5 results"},
        {"VLOOKUP", {"VLOOKUP"}, "1 result"},
        {"pmt", {"PMT"}, "1 result"},
        {"PMT", {"PMT"}, "1 result"},
        {"Pmt", {"PMT"}, "1 result"},
        {"log10", {"LOG10"}, "1 result"},
        {"zzz", {}, "0 results"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        b.type(QString::fromUtf8(c.search));
        EXPECT_EQ(b.rows(), c.rows);
        EXPECT_EQ(b.countLine(), c.count);
    }
    b.type("sum");
    // Search and category apply together: five functions match "sum", but none of them belongs to
    // Text.
    QTest::mouseClick(b.chip("Text"), Qt::LeftButton);
    EXPECT_TRUE(b.rows().isEmpty());
    EXPECT_EQ(b.countLine(), "0 results");
}

TEST(InsertFunctionBrowser, ARowClickOrTheKeysPickOnce) {
    Browser b;
    QList<QString> picked;
    QObject::connect(&b.widget, &InsertFunctionBrowser::functionPicked,
                     [&](const FunctionDef& def) { picked.append(def.name); });
    b.type("round");
    ASSERT_GE(b.rows().size(), 3);
    // The first result is current as soon as a search has matches, so Return needs no arrow key
    // before it.
    EXPECT_EQ(b.widget.currentRow(), 0);
    b.clickRow(1);
    EXPECT_EQ(picked, QList<QString>({"ROUNDUP"}));
    // The browser keeps its search: closing is the presenter's.
    EXPECT_EQ(b.search->text(), "round");

    // Down and Up move through the results within the list; Return picks.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up})
        QTest::keyClick(b.search, key);
    // The moves end at row 0 wherever the click left the current row, because Up stops at the top
    // instead of going round. Two more Downs then reach row 2, the one Return picks.
    EXPECT_EQ(b.widget.currentRow(), 0);
    QTest::keyClick(b.search, Qt::Key_Down);
    QTest::keyClick(b.search, Qt::Key_Down);
    QTest::keyClick(b.search, Qt::Key_Return);
    EXPECT_EQ(picked, QList<QString>({"ROUNDUP", b.rows()[2]}));
    // A new search chooses its first result; one without results picks nothing.
    b.type("zzzz");
    EXPECT_EQ(b.widget.currentRow(), -1);
    QTest::keyClick(b.search, Qt::Key_Return);
    // The count stays at two, one from the click and one from the first Return.
    EXPECT_EQ(picked.size(), 2);
}

TEST(InsertFunctionBrowser, ThePresenterKeepsSearchAndCategoryAcrossOpenings) {
    QString search;
    FunctionCategory category = FunctionCategory::All;
    {
        // This browser is destroyed at the end of the block, so only what its signals delivered
        // can reach the next one.
        Browser b;
        QObject::connect(&b.widget, &InsertFunctionBrowser::searchTextChanged,
                         [&](const QString& t) { search = t; });
        QObject::connect(&b.widget, &InsertFunctionBrowser::categoryChanged,
                         [&](FunctionCategory c) { category = c; });
        QTest::mouseClick(b.chip("Statistical"), Qt::LeftButton);
        b.type("ave");
    }
    EXPECT_EQ(search, "ave");
    EXPECT_EQ(category, FunctionCategory::Statistical);
    Browser again;
    again.widget.setSearchText(search);
    again.widget.setCategory(category);
    // Both setters have to refresh the rows: "ave" within Statistical leaves three.
    EXPECT_EQ(again.rows(), QStringList({"AVERAGE", "AVERAGEIF", "AVERAGEIFS"}));
    EXPECT_EQ(again.countLine(), "3 results");
}

TEST(InsertFunctionBrowser, TheChosenChipIsSemiboldInTheAccentColour) {
    Browser b;
    QTest::mouseClick(b.chip("Date"), Qt::LeftButton);
    const QImage image = b.widget.grab().toImage();
    const QColor accent = SuiteTheme::accentBlue().resolve(false);
    const auto area = [&](const char* name) {
        QAbstractButton* chip = b.chip(name);
        // Gives the chip's rectangle in the browser's coordinates, which are those of the grabbed
        // image.
        return QRect(chip->mapTo(&b.widget, QPoint(0, 0)), chip->size());
    };
    // The exact number of coloured pixels depends on the font, so the chosen chip need only pass a
    // low limit, while the other must have none.
    EXPECT_GT(accentPixels(image, area("Date"), accent), 10);
    EXPECT_EQ(accentPixels(image, area("Math"), accent), 0);
    EXPECT_EQ(b.chip("Date")->font().weight(), QFont::DemiBold);
    EXPECT_EQ(b.chip("Math")->font().weight(), QFont::Normal);
    // Choosing the chosen chip again changes nothing.
    int changes = 0;
    // Connected after the first click on Date, so only the repeated click could be counted.
    QObject::connect(&b.widget, &InsertFunctionBrowser::categoryChanged, [&] { ++changes; });
    QTest::mouseClick(b.chip("Date"), Qt::LeftButton);
    EXPECT_EQ(changes, 0);
}
