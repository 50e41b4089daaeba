#pragma once

#include "Sheet.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// The shared-string table of an XLSX package: every distinct text of a cell
// that holds no formula and whose text is not a number, in order of first use
// (sheets, then rows, then columns).
class XlsxSharedStrings {
public:
    explicit XlsxSharedStrings(const QList<Sheet>& sheets);

    // The text a cell stores in the table, if any: its displayed text when it
    // has no formula, is no spilled result and does not read as a number.
    static bool isSharedText(const Cell& cell);

    // The index of a text, or -1.
    int indexOf(const QString& text) const { return m_index.value(text, -1); }
    qsizetype size() const { return m_texts.size(); }
    const QStringList& texts() const { return m_texts; }

    // The text of "xl/sharedStrings.xml".
    QByteArray xml() const;

private:
    QStringList m_texts;
    QHash<QString, int> m_index;
};
