/*
 * Writes rows of cell texts as tab-separated text or an HTML table, and reads tab-separated text
 * back into rows. field() and parse() are two halves of one quoting rule, so a change to one needs
 * the matching change in the other. The HTML form has its own escaping and no reader here. The
 * functions share no state and can be called in any order.
 */
#include "editor/ClipboardText.h"

namespace {

bool needsQuotes(const QString& text) {
    for (const QChar c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == u'"')
            return true;
    return false;
}

} // namespace

QString ClipboardText::field(const QString& text) {
    if (!needsQuotes(text))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, or the outer pair would be doubled
    // too: a"b becomes "a""b".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString ClipboardText::plainText(const QList<QStringList>& rows) {
    QString out;
    for (const QStringList& row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                out += u'\t';
            out += field(row[c]);
        }
        out += u'\n';
    }
    return out;
}

QString ClipboardText::escapeHtml(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

QString ClipboardText::html(const QList<QStringList>& rows) {
    QString out = QStringLiteral("<table>\n");
    for (const QStringList& row : rows) {
        out += QStringLiteral("<tr>");
        for (const QString& cell : row)
            out += QStringLiteral("<td>") + escapeHtml(cell) + QStringLiteral("</td>");
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table>");
    return out;
}

ClipboardText::Parsed ClipboardText::parse(const QString& source) {
    QString text = source;
    // Runs over the whole text, quoted fields included, so a line break inside a cell comes back
    // as a bare line feed. A carriage return on its own stays an ordinary character.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const qsizetype n = text.size();
    // The end is tested first, so an index equal to n is never read from the text.
    const auto endsField = [&](qsizetype i) { return i == n || text[i] == u'\t' || text[i] == u'\n'; };

    Parsed out;
    QStringList row;
    bool anyQuoted = false;
    bool rowQuoted = false;
    qsizetype i = 0;
    while (i < n) {
        // One field from i.
        QString value;
        bool quoted = false;
        // i stays at the opening quote until a proper close is found. For "a"b the quote after a
        // is followed by b, so closed stays false and the plain branch below rereads all of it,
        // quotes included.
        if (text[i] == u'"') {
            qsizetype j = i + 1;
            QString inner;
            bool closed = false;
            while (j < n) {
                if (text[j] == u'"') {
                    if (j + 1 < n && text[j + 1] == u'"') {
                        inner += u'"';
                        j += 2;
                        continue;
                    }
                    closed = endsField(j + 1);
                    break;
                }
                inner += text[j++];
            }
            if (closed) {
                value = inner;
                quoted = true;
                i = j + 1;
            }
        }
        if (!quoted) {
            const qsizetype start = i;
            while (!endsField(i))
                ++i;
            value = text.mid(start, i - start);
        }
        row.append(value);
        rowQuoted = rowQuoted || quoted;
        if (i < n && text[i] == u'\t') {
            ++i;
            if (i == n)
                row.append(QString()); // a tab at the very end leaves an empty last field
            else
                continue;
        }
        // The record ends at a line feed or the end of the text; empty lines make no row.
        if (i < n)
            ++i;
        // An empty line gives one empty unquoted field and is dropped, while a line holding just
        // "" was quoted and is kept as an empty cell.
        if (!(row.size() == 1 && row.front().isEmpty() && !rowQuoted)) {
            out.rows.append(row);
            anyQuoted = anyQuoted || rowQuoted;
        }
        row.clear();
        rowQuoted = false;
    }
    out.single = out.rows.size() == 1 && out.rows.front().size() == 1 && !anyQuoted;
    return out;
}
