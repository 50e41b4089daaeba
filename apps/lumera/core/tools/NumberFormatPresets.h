#pragma once

#include <QString>
#include <QStringList>

class Cell;

// The custom number format dialog's categories, their preset codes, and the
// preview of a cell under a code.
namespace NumberFormatPresets {

// "Number", "Currency", ... "Custom", in the dialog's order.
const QStringList& categories();
// The codes of a category (compared exactly); any other name gets Custom's.
const QStringList& presets(const QString& category);

// The text `cell` shows under `code`: "(empty)" for a cell that shows nothing,
// the shown text unchanged when it is no number or the code is empty,
// "General" or "@". Any code previews, however malformed.
QString preview(const Cell& cell, const QString& code);

} // namespace NumberFormatPresets
