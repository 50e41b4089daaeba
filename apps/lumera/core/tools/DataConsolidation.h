#pragma once

#include "model/Sheet.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// Consolidation: several ranges of one sheet combined position by position
// (in reading order) with SUM, COUNT, AVERAGE, MIN or MAX, the block of
// results written as numbers, whole, from a destination cell. Range
// texts that are not two references are skipped, one that names a sheet is
// refused; every source is read before anything is written, so a block over
// its own sources reads them as they were.
namespace DataConsolidation {

// The most cells a block or a range may span: more is refused with a message.
inline constexpr qint64 kMaxCells = 5'000'000;

struct Written {
    int row = 0;
    int col = 0;
    double value = 0;
};

struct Plan {
    // The cells to write, in reading order.
    QList<Written> cells;
    // The rectangle the written cells span (empty when none is written).
    QRect target;
    // Why nothing may be written, when a limit refuses the run.
    QString refusal;
};

// The ranges a consolidation would read: each text that reads as two
// references; others are skipped. Why none can be read instead: a range
// that names a sheet (only this sheet's cells are read), or no range at all.
std::variant<QList<QRect>, QString> acceptedRanges(const QStringList& rangeTexts);

// The plan of a run; its refusal says why nothing may be written (no
// destination cell, no range, a limit, a block that does not fit between the
// destination and the grid's last row and column).
Plan plan(const Sheet& sheet, const QString& function, const QStringList& rangeTexts, const QString& destination);

} // namespace DataConsolidation
