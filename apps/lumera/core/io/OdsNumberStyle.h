#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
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

// The number style named `name` showing `code` (its first section), or none
// when the code is general or cannot be expressed as a number style.
std::optional<QByteArray> xml(const QString& name, const QString& code);

// Whether `code` shows a date or time (so its cells are written as dates).
bool isDateCode(const QString& code);

} // namespace OdsNumberStyle
