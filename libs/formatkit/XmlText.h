#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// The one escaping helper of Lumera's XML writers. Characters that XML 1.0
// cannot carry (control characters other than tab, line feed and carriage
// return, unpaired surrogates, U+FFFE and U+FFFF) are dropped; "&", "<", ">",
// the double quote and the apostrophe become entity references; a carriage
// return becomes "&#13;" so that it survives line-end normalisation.
namespace XmlText {

// For element content.
QString escape(QStringView text);
// For attribute values: tab and line feed are written as character
// references too, since a parser turns them into spaces in attributes.
QString escapeAttribute(QStringView text);
// The text escape() or escapeAttribute() wrote, read back: the five entity
// references and decimal or hexadecimal character references become their
// characters; any other "&" is kept as it stands.
QString unescape(QStringView text);

// The same, appended as UTF-8 to `out` (for writers that build bytes).
void appendEscaped(QByteArray& out, QStringView text);
void appendEscapedAttribute(QByteArray& out, QStringView text);

// Spreadsheet texts keep every character: the forbidden ones are written as
// "_xHHHH_" (the UTF-16 unit in upper-case hexadecimal), and an underscore
// that would otherwise start such a sequence as "_x005F_"; everything else as
// above. Readers undo it with decodeEscapes.
void appendEncoded(QByteArray& out, QStringView text);
void appendEncodedAttribute(QByteArray& out, QStringView text);
QString encode(QStringView text);
// Replaces each "_xHHHH_" (hexadecimal digits of either case) by its UTF-16
// unit; any other text is kept as it is.
QString decodeEscapes(QStringView text);

// Whether XML 1.0 allows the code point in a document.
bool isAllowed(char32_t codePoint);

} // namespace XmlText
