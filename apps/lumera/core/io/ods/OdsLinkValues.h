#pragma once

#include "model/LumeraDocument.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// What an OpenDocument spreadsheet's formulas write for the cells of other
// workbooks they read ("[1]Rates!B2"), as the format has no such workbook
// that other programs read: each sheet of which the workbook keeps values is
// written once, after the workbook's own, as a hidden table of those values
// ("Link1_Rates"), and the formulas and names read its cells there. So a
// blank kept cell is a blank cell to every function (LEN, ISBLANK, COUNTA,
// COUNTBLANK), a kept range a range, as both other programs read them.
// Formulas that read a sheet of which nothing is kept (directly or through a
// name) can only be written as their values; names that read one are
// written as #REF!.
class OdsLinkValues {
public:
    // `tableNames` are the workbook's own tables as written: the hidden
    // tables are named apart from them.
    OdsLinkValues(const LumeraDocument& document, const QStringList& tableNames);

    // Whether the workbook reads other workbooks at all.
    bool any() const { return !m_books.isEmpty(); }

    // The engine formula reading the hidden tables in place of other
    // workbooks' sheets; none when it reads one of which nothing is kept.
    std::optional<QString> formula(QStringView formula) const;
    // A defined name's engine formula so; "#REF!" when it reads cells of
    // which nothing is kept.
    QString nameFormula(QStringView formula) const;
    // A name of a range on a sheet of another workbook ("[1]Rates"), or of a
    // sheet the workbook lacks: its formula as nameFormula() writes it.
    QString rangeNameFormula(const NamedRange& name) const;

    // The hidden tables to write after the workbook's own, in the order of
    // the books and their sheets: the kept values, hidden, and their names.
    struct Table {
        QString name;
        Sheet values;
    };
    const std::vector<Table>& tables() const { return m_tables; }

    // The names of `document` that read a sheet of another workbook of which
    // nothing is kept, or name a sheet it lacks: an OpenDocument save writes
    // them as #REF! (never as cells of another sheet).
    static QStringList unkeptNames(const LumeraDocument& document);
    // Whether some formula of `document` reads such a sheet: an
    // OpenDocument save writes it as its value.
    static bool readsUnkept(const LumeraDocument& document);

private:
    bool readsUnkeptName(QStringView upperName) const;

    QList<ExternalBook> m_books;
    std::vector<Table> m_tables;
    QHash<QString, QString> m_tableOf; // "[n]Sheet", case-folded -> its hidden table
    QSet<QString> m_unkeptNames;       // upper-cased: names that read what nothing is kept of
};
