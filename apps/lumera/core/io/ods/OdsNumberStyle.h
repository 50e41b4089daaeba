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
// "[$€]#,##0.00"). Reading turns a number style into its code; writing turns a
// code back into a number style, so dates show as dates in other programs.
namespace OdsNumberStyle {

// One element inside a number style as read: its local name ("number",
// "year", "text"), its attributes by local name, and its text.
struct Part {
    QString element;
    QHash<QString, QString> attributes;
    QString text;
};

// The format code of a number style of the kind given by its local name
// ("date-style") made of `parts`; none for a style that says nothing beyond
// the general format (or one this reader does not know).
std::optional<QString> formatCode(QStringView styleKind, const QList<Part>& parts);

// `code`, the format code a style's own parts give, with the colour of its
// text properties ("[Red]") and the sections its maps apply: a map for values
// of at least (or above) zero puts the style it names first, one for values
// below zero puts its style after; `codeOf` gives the code of a style read
// before by name.
QString withSections(const QString& code, const QList<Part>& parts,
                     const std::function<std::optional<QString>(const QString&)>& codeOf);

// The number style named `name` showing `code`, or none when the code is
// general or cannot be expressed as a number style. A code of several
// sections is several styles: one for each section but the last, and the
// last's, which maps values to the others.
std::optional<QByteArray> xml(const QString& name, const QString& code);

// Whether `code` shows a date or time (so its cells are written as dates).
bool isDateCode(const QString& code);

} // namespace OdsNumberStyle
