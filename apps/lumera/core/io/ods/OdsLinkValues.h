#pragma once

#include "io/ods/OdsSaveBudget.h"
#include "model/LumeraDocument.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// What an OpenDocument spreadsheet's formulas write for the cells of other
// workbooks they read ("[1]Rates!B2"), as the format has no such workbook
// that other programs read: the values the workbook keeps of them. A cell is
// written as its value; a range as the name of a named expression holding
// its values as an array, written once however many formulas read it (a
// table five thousand lookups read is written once). What the kept values
// make is charged to the save's budget before it is built: past it the save
// is refused.
// Formulas that read a sheet of which nothing is kept (directly or through a
// name) can only be written as their values; names that read one are
// written as #REF!.
class OdsLinkValues {
public:
    // `baseTable` is the first table as written, which the names are based on.
    OdsLinkValues(const LumeraDocument& document, const QString& baseTable, OdsSaveBudget& budget);

    // Whether the workbook reads other workbooks at all.
    bool any() const { return !m_books.isEmpty(); }

    // The engine formula with kept values in place of other workbooks'
    // cells; none when it reads one of which nothing is kept, or the values
    // pass the budget (see OdsSaveBudget::failure()).
    std::optional<QString> formula(QStringView formula);
    // A defined name's engine formula so, its ranges written as arrays in
    // place; "#REF!" when it reads cells of which nothing is kept.
    QString nameFormula(QStringView formula);
    // A name of a range on a sheet of another workbook ("[1]Rates"), or of a
    // sheet the workbook lacks: its formula as nameFormula() writes it.
    QString rangeNameFormula(const NamedRange& name);

    // The named expressions of the ranges written so far, for the
    // workbook's list of names.
    void writeNames(QByteArray& out) const;
    bool hasNames() const { return !m_written.empty(); }

    // The names of `document` that read a sheet of another workbook of which
    // nothing is kept, or name a sheet it lacks: an OpenDocument save writes
    // them as #REF! (never as cells of another sheet).
    static QStringList unkeptNames(const LumeraDocument& document);
    // Whether some formula of `document` reads such a sheet: an
    // OpenDocument save writes it as its value.
    static bool readsUnkept(const LumeraDocument& document);

private:
    // How a range is written: as a named expression's name, or in place.
    enum class Ranges : quint8 { Named, InPlace };
    std::optional<QString> withKeptValues(QStringView formula, Ranges ranges);
    // The values of the area of the kept sheet as an array constant, of the
    // file form or the engine's; none past the budget.
    std::optional<QString> arrayOf(const Sheet& kept, int top, int left, int bottom, int right, bool fileForm);
    bool readsUnkeptName(QStringView upperName) const;

    struct Written {
        QString name;
        QString array;
    };

    QList<ExternalBook> m_books;
    QString m_base; // the base cell address of the names
    QSet<QString> m_takenNames;   // case-folded: the workbook's own names and those made here
    QSet<QString> m_unkeptNames;  // upper-cased: names that read what nothing is kept of
    QHash<QString, qsizetype> m_byArea; // book, sheet and area -> its name in m_written
    std::vector<Written> m_written;
    OdsSaveBudget& m_budget;
};
