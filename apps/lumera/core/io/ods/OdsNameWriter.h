#pragma once

#include "model/LumeraDocument.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class OdsLinkValues;

// Writes the defined names of a workbook into an OpenDocument spreadsheet:
// range names as named ranges, constant and expression names as named
// expressions, each based on its sheet's first cell (or the first table's).
class OdsNameWriter {
public:
    // `sheetNames` are the model's names of the sheets, `tableNames` the
    // tables as written, in the same order.
    OdsNameWriter(const QStringList& sheetNames, const QStringList& tableNames, const QList<NamedRange>& names)
        : m_sheetNames(sheetNames), m_tableNames(tableNames), m_names(names) {}

    // What names that read other workbooks' cells write in their place.
    void setLinkValues(const OdsLinkValues* links) { m_links = links; }

    // The names of one sheet go inside its table (`table`, as written), the
    // workbook's after the tables (no table). A name of cells on a sheet the
    // workbook lacks names none of its sheets: it is written as the cells
    // kept of another workbook's, or as #REF!.
    void write(QByteArray& out, const std::optional<QString>& table = std::nullopt) const;

private:
    bool hasSheet(const QString& sheetName) const;
    // The written name of the table a model sheet name denotes (any case).
    QString tableFor(const std::optional<QString>& sheetName) const;

    QStringList m_sheetNames;
    QStringList m_tableNames;
    const QList<NamedRange>& m_names;
    const OdsLinkValues* m_links = nullptr;
};
