#pragma once

#include "formula/StringCache.h"
#include "model/Sheet.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

// The shared-string table of an XLSX package: every distinct text content of
// a cell that holds no formula, in order of first use (sheets, then rows, then
// columns). A text stays a text even when it reads as a number ("00123").
class XlsxSharedStrings {
public:
    explicit XlsxSharedStrings(const QList<Sheet>& sheets);

    // Whether a cell stores its text in the table: a text content, no
    // formula, no spilled result.
    static bool isSharedText(const Cell& cell);

    // The index of a text, or -1.
    int indexOf(const QString& text) const;
    qsizetype size() const { return m_texts.size(); }
    const QStringList& texts() const { return m_texts; }
    // The characters of all the texts.
    qint64 characters() const { return m_characters; }

    // The text of "xl/sharedStrings.xml".
    QByteArray xml() const;
    // The same text handed to `flush` in pieces of about a megabyte, so the
    // texts are never held a second time as one part.
    void write(const std::function<void(QByteArray&)>& flush) const;

private:
    QStringList m_texts;
    QHash<QString, int> m_index;
    // Long texts by storage: the cells that share one are looked up without
    // hashing it again for each cell.
    StringCache<int> m_longTexts;
    qint64 m_characters = 0;
};
