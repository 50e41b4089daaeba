/*
 * Tests the arguments panel without an editor: a small presenter records the values, the active
 * index and the insert and cancel requests that the panel signals. The panel reports what the user
 * asks for and leaves it to the presenter to act, so it stays open after an insert or a cancel.
 * Most tests type into the fields and compare the recorded values with the formula preview and the
 * state of the Insert button.
 */
#include "support/GuiTestEnvironment.h"
#include "support/QtPrinters.h"
#include "themes/SuiteTheme.h"
#include "formula/FunctionArgumentsPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A panel with a presenter that keeps the values and the active index, as
// the editor does.
struct Panel {
    FunctionArgumentsPanel widget;
    QStringList values;
    int activeIndex = 0;
    int inserts = 0;
    int cancels = 0;

    // The function is set before its values, and both before the signals are connected, so setting
    // up the panel cannot change what the presenter records. The initial list may be shorter than
    // the function's argument list.
    Panel(const char* function, QStringList initial) : values(std::move(initial)) {
        widget.setPalette(lightTestPalette());
        widget.setFunction(*FunctionCatalogue::find(QString::fromUtf8(function)));
        widget.setValues(values);
        widget.setActiveIndex(0);
        QObject::connect(&widget, &FunctionArgumentsPanel::valuesEdited,
                         [this](const QStringList& v) { values = v; });
        QObject::connect(&widget, &FunctionArgumentsPanel::activeIndexChanged,
                         [this](int i) { activeIndex = i; });
        QObject::connect(&widget, &FunctionArgumentsPanel::insertRequested, [this] { ++inserts; });
        QObject::connect(&widget, &FunctionArgumentsPanel::cancelRequested, [this] { ++cancels; });
        showActive(&widget);
    }

    QList<QLineEdit*> fields() const { return widget.findChildren<QLineEdit*>(); }
    QPushButton* button(const QString& text) const {
        for (auto* b : widget.findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    QStringList labels() const {
        QStringList out;
        // Argument names are told from the panel's other labels by their width of 100 pixels, so a
        // change to that width in the panel must be made here too.
        for (auto* l : widget.findChildren<QLabel*>())
            if (l->width() == 100)
                out.append(l->text());
        return out;
    }
};

} // namespace

TEST(FunctionArgumentsPanel, SumRowsPlaceholdersAndTheInsertCheck) {
    Panel p("SUM", {"", "", ""});
    EXPECT_EQ(p.labels(), QStringList({"number1", "number2", "..."}));
    const QList<QLineEdit*> fields = p.fields();
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0]->placeholderText(), "required");
    EXPECT_EQ(fields[1]->placeholderText(), "optional"); // SUM needs one number only
    EXPECT_EQ(fields[2]->placeholderText(), "optional");
    QPushButton* insert = p.button("Insert");
    // Insert depends on the first argument, which is still empty.
    EXPECT_FALSE(insert->isEnabled());
    EXPECT_EQ(p.widget.formulaPreview(), "=SUM()");

    QTest::mouseClick(fields[0], Qt::LeftButton);
    // A single space counts as a value: the check is for empty text and does not trim, and the
    // preview shows the space as typed.
    QTest::keyClick(fields[0], Qt::Key_Space);
    EXPECT_TRUE(insert->isEnabled());
    EXPECT_EQ(p.widget.formulaPreview(), "=SUM( )");
    QTest::keyClick(fields[0], Qt::Key_Backspace);
    EXPECT_FALSE(insert->isEnabled());

    QTest::keyClicks(fields[0], "A1:A10");
    QTest::mouseClick(fields[1], Qt::LeftButton);
    QTest::keyClicks(fields[1], "C1:C10");
    EXPECT_EQ(p.values, QStringList({"A1:A10", "C1:C10", ""}));
    // Filled arguments are joined with a comma and a space, and the empty third one leaves no
    // trace.
    EXPECT_EQ(p.widget.formulaPreview(), "=SUM(A1:A10, C1:C10)");
    QTest::mouseClick(insert, Qt::LeftButton);
    EXPECT_EQ(p.inserts, 1);
}

TEST(FunctionArgumentsPanel, OnlyAClickMakesARowActive) {
    Panel p("IF", {"", "", ""});
    const QList<QLineEdit*> fields = p.fields();
    QTest::mouseClick(fields[0], Qt::LeftButton);
    QTest::keyClicks(fields[0], "A1");
    // Tab goes through fields 1 and 2, yet the active index stays at 0 both in the panel and in
    // what it signalled.
    QTest::keyClick(fields[0], Qt::Key_Tab);
    ASSERT_TRUE(fields[1]->hasFocus());
    QTest::keyClick(fields[1], Qt::Key_Tab);
    QTest::keyClicks(fields[2], "B1");
    EXPECT_EQ(p.activeIndex, 0);
    EXPECT_EQ(p.widget.activeIndex(), 0);
    EXPECT_EQ(p.values, QStringList({"A1", "", "B1"}));
    // The preview passes over the empty middle argument, so three values show as two. The recorded
    // values keep the gap.
    EXPECT_EQ(p.widget.formulaPreview(), "=IF(A1, B1)");

    QTest::mouseClick(fields[1], Qt::LeftButton);
    EXPECT_EQ(p.activeIndex, 1);
    // The active row carries the accent outline, the others none.
    const QImage image = p.widget.grab().toImage();
    const QColor accent = SuiteTheme::accentBlue().resolve(false);
    const auto hasOutline = [&](QLineEdit* field) {
        // The outline lies outside the field, so the sample is taken 2 pixels left of its edge at
        // half height, in the panel's coordinates. The image is read with the same numbers, which
        // needs a device pixel ratio of 1.
        const QPoint left = field->mapTo(&p.widget, QPoint(-2, field->height() / 2));
        const QColor c = image.pixelColor(left);
        // The margin of 60 allows for an outline blended with its background. Red and blue are
        // enough to tell it from the panel.
        return std::abs(c.blue() - accent.blue()) < 60 && std::abs(c.red() - accent.red()) < 60;
    };
    EXPECT_TRUE(hasOutline(fields[1]));
    EXPECT_FALSE(hasOutline(fields[0]));
}

TEST(FunctionArgumentsPanel, EscapeCancelsAndReturnInsertsOnlyWhenAllowed) {
    Panel p("SUM", {"", "", ""});
    QLineEdit* first = p.fields()[0];
    QTest::mouseClick(first, Qt::LeftButton);
    QTest::keyClick(first, Qt::Key_Return);
    // With the required argument empty, Return is ignored and no request reaches the presenter.
    EXPECT_EQ(p.inserts, 0);
    QTest::keyClicks(first, "B2");
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(p.inserts, 1);
    // The panel still takes keys after the insert, because nothing here closes it. Escape adds one
    // cancel and leaves the values as they were.
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_EQ(p.cancels, 1);
    EXPECT_EQ(p.values, QStringList({"B2", "", ""}));
}

TEST(FunctionArgumentsPanel, FieldsPastTheValuesDropWhatIsTyped) {
    // IF has three fields but only one value is given, so field 1 has no place to store its text.
    // The typed "x" is taken out of the field again and the list does not grow.
    Panel p("IF", {"A1"});
    QLineEdit* second = p.fields()[1];
    QTest::mouseClick(second, Qt::LeftButton);
    QTest::keyClicks(second, "x");
    EXPECT_EQ(second->text(), "");
    EXPECT_EQ(p.values, QStringList({"A1"}));
}

TEST(FunctionArgumentsPanel, AFunctionWithoutArgumentsMayBeInsertedAtOnce) {
    Panel p("PI", {});
    EXPECT_TRUE(p.fields().isEmpty());
    // There is no first argument to wait for, so Insert is enabled from the start.
    EXPECT_TRUE(p.button("Insert")->isEnabled());
    EXPECT_EQ(p.widget.formulaPreview(), "=PI()");
}
