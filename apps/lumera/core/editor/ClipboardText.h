#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The text forms of a copied block that other programs read, and the reading
// of text pasted from them. Rows end with a line feed and cells are joined by
// tabs; a cell holding a tab, line break or double quote is written in double
// quotes with its quotes doubled, so it reads back as one cell.
namespace ClipboardText {

// A cell's text for the plain-text form of a block (quoted when needed).
QString field(const QString& text);
// `rows` of cell texts as tab-separated lines, each ending in a line feed.
QString plainText(const QList<QStringList>& rows);
// `rows` as an HTML table of escaped cell texts.
QString html(const QList<QStringList>& rows);
// "&", "<", ">" and '"' as HTML entities.
QString escapeHtml(const QString& text);

// Pasted text read back as rows of fields: a carriage return before a line
// feed is dropped, empty lines make no row, a field in double quotes may hold
// tabs, line feeds and doubled quotes. A quote that does not close right
// before a tab, a line feed or the end is kept as written.
struct Parsed {
    QList<QStringList> rows;
    // One line of one field not written in quotes: pasted into one cell.
    bool single = false;
};
Parsed parse(const QString& text);

} // namespace ClipboardText
