#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

// Number formats in OpenDocument spreadsheets. A cell style names a number
// style (number:number-style, percentage-style, currency-style, date-style,
// time-style, text-style); the model holds format codes ("0.00%", "yyyy-mm-dd",
// "[$€]#,##0.00"). Both ways go through the one code tokenizer
// (NumberFormatTokens): reading turns a style's elements into a code's tokens,
// writing turns a code's tokens into a style's elements, so a code means in
// an ODS file what it means in the cell.
namespace OdsNumberStyle {

// One element inside a number style as read: its local name ("number",
// "year", "text", "embedded-text"), its attributes by local name, and its
// text. The style's own element comes first; an element's children follow it.
struct Part {
    QString element;
    QHash<QString, QString> attributes;
    QString text;
};

// The format code of a number style of the kind given by its local name
// ("date-style") made of `parts`, with the colour of its text properties:
// "General" for digits of the general format alone, empty for a style of no
// parts (the empty section of "0;0;"), none for a date style without a date
// or time field or a kind this reader does not know. Such a code is what a
// map applying the style shows; a cell under a style of the general format
// or of no parts has no format (isGeneral).
std::optional<QString> formatCode(QStringView styleKind, const QList<Part>& parts);

// Whether a style's code says nothing beyond the general format.
inline bool isGeneral(const QString& code) {
    return code.isEmpty() || code.compare(u"General", Qt::CaseInsensitive) == 0;
}

// `code`, the code a style's own parts give, with the sections its maps
// apply: a map's condition ("value()>=100") goes with the style it names,
// before the style's own section; the maps other programs write for the
// sections of a code without conditions (values of at least zero, above and
// below zero, zero) give those sections back. `codeOf` gives the code of a
// style read before by name.
QString withSections(const QString& code, const QList<Part>& parts,
                     const std::function<std::optional<QString>(const QString&)>& codeOf);

// The number style named `name` showing `code`, or none when the code is
// general or cannot be expressed as a number style. A code of several
// sections is several styles: one for each section but the last, and the
// last's, which maps values to the others.
std::optional<QByteArray> xml(const QString& name, const QString& code);

// What `code` shows a number as (its first section decides): a date (with or
// without a time), a time alone, a percentage or a number. Known once per code.
enum class Shows { Number, Percent, Time, Date };
Shows shows(const QString& code);

// Whether `code` shows a date or time (so its cells are written as dates).
inline bool isDateCode(const QString& code) {
    const Shows s = shows(code);
    return s == Shows::Time || s == Shows::Date;
}

} // namespace OdsNumberStyle
