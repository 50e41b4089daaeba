#pragma once

#include "editor/CellAccess.h"

#include <QString>
#include <QStringList>
#include <memory>

struct EditorContext;

// What the column filter pop-up of the auto filter shows and changes: the
// distinct values of a column, which of them the column's filter lets show,
// and choosing a value or "Show All". Texts are told apart by their NFC forms;
// no column is left with an empty set of values.
class FilterCommands {
public:
    explicit FilterCommands(const std::shared_ptr<EditorContext>& context);

    // One distinct value of a column: the text the filter compares and the
    // text its first cell shows under its number format ($ amounts, dates).
    struct Value {
        QString value;
        QString shown;
    };
    // The distinct display texts of the column in the filter's data rows:
    // numbers by value first, then texts in the sorts' collation (values
    // equal without case in code-point order), then, when a data row is
    // blank in the column, the empty text, shown as "(empty)".
    QList<Value> valuesInColumn(int col) const;
    static QString emptyValueText();
    QStringList uniqueValuesInColumn(int col) const;
    // The value is checked: the column is filtered and lets it show.
    bool isValueChecked(int col, const QString& value) const;
    // Adds the value to the column's filter, or removes it (the last one
    // removed, the column is no longer filtered).
    void toggleFilterValue(int col, const QString& value);
    // The column is no longer filtered; other columns keep their filters.
    void showAll(int col);

private:
    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
};
