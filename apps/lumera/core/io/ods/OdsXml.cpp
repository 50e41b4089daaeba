/*
 * Appends escaped text, attributes and paragraphs to a byte buffer that the caller owns, and
 * quotes table names for cell addresses. Nothing is kept between calls, so the pieces come out in
 * the order of the calls.
 */
#include "io/ods/OdsXml.h"

#include "formatkit/XmlText.h"

namespace OdsXml {

void appendText(QByteArray& out, QStringView text) {
    XmlText::appendEscaped(out, text);
}

void appendAttribute(QByteArray& out, const char* name, QStringView value) {
    out += ' ';
    out += name;
    out += "=\"";
    XmlText::appendEscapedAttribute(out, value);
    out += '"';
}

// The value must already be fit for an attribute: a bare quote or ampersand in it would break the
// XML.
void appendAttribute(QByteArray& out, const char* name, const QByteArray& value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
}

void appendParagraphs(QByteArray& out, QStringView text) {
    // An empty text still gives one empty paragraph, and "a\n" gives two, the second empty.
    qsizetype lineStart = 0;
    for (;;) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        const QStringView line = text.mid(lineStart, lineEnd - lineStart);
        if (line.isEmpty()) {
            out += "<text:p/>";
        } else {
            out += "<text:p>";
            qsizetype i = 0;
            // Characters from runStart up to i are read but not yet written.
            qsizetype runStart = 0;
            while (i < line.size()) {
                const QChar c = line[i];
                if (c != u' ' && c != u'\t') {
                    ++i;
                    continue;
                }
                appendText(out, line.mid(runStart, i - runStart));
                if (c == u'\t') {
                    out += "<text:tab/>";
                    runStart = ++i;
                    continue;
                }
                qsizetype j = i;
                while (j < line.size() && line[j] == u' ')
                    ++j;
                qsizetype n = j - i;
                // Between other characters, one blank stays a real one: three blanks inside a line
                // become a blank and an element counting 2.
                if (i > 0 && j < line.size()) {
                    out += ' ';
                    --n;
                }
                if (n == 1)
                    out += "<text:s/>";
                else if (n > 1)
                    out += R"(<text:s text:c=")" + QByteArray::number(n) + "\"/>";
                i = runStart = j;
            }
            appendText(out, line.mid(runStart));
            out += "</text:p>";
        }
        if (lineEnd >= text.size())
            break;
        lineStart = lineEnd + 1;
    }
}

QString quotedTable(const QString& name) {
    QString quoted = name;
    // Doubled before the outer quotes are added, which must stay single.
    quoted.replace(u'\'', QStringLiteral("''"));
    return QStringLiteral("$'") + quoted + u'\'';
}

} // namespace OdsXml
