/*
 * Checks the autocomplete list on its own, joined to a plain line edit and a widget that counts
 * mouse presses. Typing changes the text, the text gives new suggestions, and a clicked suggestion
 * rewrites the text, which sends it round the same path and hides the list once nothing matches.
 */
#include "support/GuiTestEnvironment.h"
#include "support/QtPrinters.h"
#include "formula/FormulaAutocomplete.h"
#include "formula/FormulaAutocompleteList.h"

#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// Stands in for the grid: counts the presses it receives.
class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// A formula field above a grid, with the list over the grid as the window
// places it, wired as the editor wires it.
struct Window {
    QWidget widget;
    QLineEdit* field = new QLineEdit(&widget);
    // Created without a parent; adding it to the layout hands it to the window.
    PressCounter* grid = new PressCounter;
    FormulaAutocompleteList* list = nullptr;

    Window() {
        auto* layout = new QVBoxLayout(&widget);
        layout->addWidget(field);
        layout->addWidget(grid, 1);
        widget.resize(600, 400);
        // The list is a child of the grid, so a press it failed to handle would pass up to the
        // grid and be counted there.
        list = new FormulaAutocompleteList(grid);
        list->move(80, 2);
        // This also runs when a suggestion is applied, since setText emits textChanged. That is
        // how the list closes after a click.
        QObject::connect(field, &QLineEdit::textChanged, [this](const QString& text) {
            list->setSuggestions(FormulaAutocomplete::suggestions(text));
        });
        QObject::connect(list, &FormulaAutocompleteList::suggestionClicked, [this](const FunctionDef& def) {
            field->setText(FormulaAutocomplete::apply(field->text(), def));
        });
        showActive(&widget);
        field->setFocus();
    }

    QStringList shown() const {
        QStringList out;
        for (const FunctionDef& def : list->suggestions())
            out.append(def.name);
        return out;
    }
    void clickRow(int row) {
        auto* view = list->findChild<QListView*>();
        QCoreApplication::processEvents();
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }
};

} // namespace

TEST(FormulaAutocompleteList, AClickAppliesTheSuggestionAndLeavesFocusAndGridAlone) {
    Window w;
    QTest::keyClicks(w.field, "=IF(A1>0,co");
    ASSERT_TRUE(w.list->isVisible());
    // Only "co" after the last comma is matched, not the finished part of the formula before it.
    EXPECT_EQ(w.shown().size(), 8);
    EXPECT_EQ(w.list->width(), 360);
    w.clickRow(w.shown().indexOf("COUNT"));
    EXPECT_EQ(w.field->text(), "=IF(A1>0,COUNT(");
    EXPECT_TRUE(w.field->hasFocus());
    // The cursor has to end up after the new bracket, so that the arguments typed next land inside
    // the call.
    EXPECT_EQ(w.field->cursorPosition(), w.field->text().size());
    EXPECT_EQ(w.grid->presses, 0);
    EXPECT_FALSE(w.list->isVisible());

    QTest::keyClicks(w.field, "B2:B6)");
    EXPECT_EQ(w.field->text(), "=IF(A1>0,COUNT(B2:B6)");
}

TEST(FormulaAutocompleteList, ShownOnlyWithSuggestions) {
    FormulaAutocompleteList list;
    // No parent or field is involved here: setting the suggestions alone decides whether the list
    // is shown.
    list.setSuggestions(FormulaAutocomplete::suggestions(u"=av"));
    EXPECT_FALSE(list.isHidden());
    EXPECT_EQ(list.suggestions().size(), 3);
    list.setSuggestions({});
    EXPECT_TRUE(list.isHidden());
}
