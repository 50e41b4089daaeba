#pragma once

#include "model/LumeraDocument.h"

#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

// What scenarios make of the references typed for them. A key is one piece of
// the changing-cells text (split at commas, empty pieces dropped), with blanks
// and tabs trimmed and upper-cased: " a1, $b$2,, C3 " gives A1, $B$2 and C3.
// Keys are kept as typed, never as positions, and read with the lenient
// reference reader each time they are used; a key that names no cell of the
// sheet's grid (A0, Sheet2!B3, a row past the grid) is skipped.
namespace ScenarioCells {

QStringList keys(QStringView text);

// The cell a key names on `sheet`, or none.
std::optional<CellPosition> locate(const Sheet& sheet, const QString& key);

// The raw value text of every cell the keys name, by key.
QMap<QString, QString> capture(const Sheet& sheet, const QStringList& keys);

// "1 changing cell", "0 changing cells", "12 changing cells".
QString countText(qsizetype count);

// The labels of every cell of a selection, row by row and left to right,
// joined by commas: "A1,B1,A2,B2". Empty for a selection past kMaxLabels cells.
inline constexpr qint64 kMaxLabels = 1000;
QString selectionLabels(const QRect& cells);

} // namespace ScenarioCells
