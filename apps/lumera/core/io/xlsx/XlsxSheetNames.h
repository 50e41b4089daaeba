#pragma once

#include "model/Sheet.h"
#include "model/SheetName.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The names the sheets carry inside an XLSX package. A name the format cannot
// hold (more than 31 characters; any of []:*?/\ or a control character; an
// apostrophe at either end; empty; equal to another sheet's name ignoring
// case) is replaced by a valid one, and every reference written to the
// package (formulas, defined names, chart ranges) uses the replacement.
class XlsxSheetNames {
public:
    static constexpr int kMaxLength = SheetName::kMaxLength;

    explicit XlsxSheetNames(const QList<Sheet>& sheets);

    const QString& fileName(int sheetIndex) const { return m_names[sheetIndex]; }
    // The file name of the sheet the workbook knows as `name` when that sheet
    // had to be renamed, else none.
    std::optional<QString> renamed(const QString& name) const;
    bool anyRenamed() const { return !m_renamed.isEmpty(); }
    // Whether a sheet is written under this name (any case).
    bool contains(QStringView fileName) const {
        for (const QString& n : m_names)
            if (n.compare(fileName, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    // The name as a formula writes it before "!": quoted with inner quotes
    // doubled unless it is a plain identifier that reads as nothing else.
    static QString quoted(const QString& name);
    // A range of sheets as this format writes it before "!": "Jan:Mar", or
    // quoted whole when either name needs quotes ('Jan 1:Mar 1').
    static QString quotedSpan(const QString& first, const QString& last);

private:
    QStringList m_names;
    QHash<QString, QString> m_renamed;       // original -> file name
    QHash<QString, QString> m_renamedFolded; // case-folded original -> file name
};
