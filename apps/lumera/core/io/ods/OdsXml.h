#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <string_view>

// Names of the XML of an OpenDocument package, and the pieces its writer
// writes them with.
namespace OdsXml {

// A qualified name without its prefix.
inline std::string_view localName(std::string_view qualified) {
    // The names of cells, rows and paragraphs come by the million: told at once.
    switch (qualified.size()) {
    case 6:
        if (qualified == "text:p")
            return qualified.substr(5);
        break;
    case 15:
        if (qualified == "table:table-row")
            return qualified.substr(6);
        break;
    case 16:
        if (qualified == "table:table-cell")
            return qualified.substr(6);
        break;
    default:
        break;
    }
    const size_t colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// Text of an element, escaped.
void appendText(QByteArray& out, QStringView text);
// ` name="value"`, the value escaped; a byte array is written as it is.
void appendAttribute(QByteArray& out, const char* name, QStringView value);
void appendAttribute(QByteArray& out, const char* name, const QByteArray& value);
// A text as paragraphs, one per line. Spaces that readers would collapse or
// trim (runs, and spaces at either end) and tabs are written as elements.
void appendParagraphs(QByteArray& out, QStringView text);
// A table's name as a cell address writes it: "$'Sheet ''1'''".
QString quotedTable(const QString& name);

} // namespace OdsXml
