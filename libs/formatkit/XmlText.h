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

// The same, appended as UTF-8 to `out` (for writers that build bytes).
void appendEscaped(QByteArray& out, QStringView text);
void appendEscapedAttribute(QByteArray& out, QStringView text);

// Whether XML 1.0 allows the code point in a document.
bool isAllowed(char32_t codePoint);

} // namespace XmlText
