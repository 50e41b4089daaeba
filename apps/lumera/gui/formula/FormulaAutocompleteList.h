#pragma once

#include "formula/FunctionCatalogue.h"

#include <QFrame>

class FunctionListModel;
class QListView;

// The list of function names offered while a formula is typed, placed by the
// window over the editor body. It never takes the keyboard focus, so the
// formula field or the cell editor keeps focus and caret while the user clicks
// a row, and a click on it never reaches the grid beneath. The window passes
// it the typing field's Down and Up, which move a highlight, and Tab, which
// takes the highlighted row (the first when none is).
class FormulaAutocompleteList : public QFrame {
    Q_OBJECT
public:
    explicit FormulaAutocompleteList(QWidget* parent = nullptr);

    // Lists the suggestions, in order; shown while there are some, hidden
    // otherwise.
    void setSuggestions(const QList<const FunctionDef*>& suggestions);
    const QList<FunctionDef>& suggestions() const;
    // The highlighted row, -1 for none; a new list of suggestions has none.
    int highlightedRow() const;
    // Moves the highlight one row down (+1) or up (-1), kept within the list.
    void moveHighlight(int delta);
    // The row Tab takes: the highlighted one, else the first.
    const FunctionDef* chosen() const;

signals:
    void suggestionClicked(const FunctionDef& function);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FunctionListModel* m_model;
    QListView* m_list;
    int m_rowHeight = 0;
};
