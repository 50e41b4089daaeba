#pragma once

#include "formula/FormulaAdjuster.h"
#include "formula/RecordFormulas.h"

#include <QRect>
#include <QString>
#include <optional>

// A cut block pasted elsewhere, and how that rewrites formulas: a reference
// that lies wholly inside the cut block names the moved cells at their new
// place ("$" parts too: they named those cells), on the sheet they went to;
// every other reference keeps naming the cells it named. A range that only
// overlaps the block keeps its cells. Moved formulas themselves do not shift
// as copies do.
struct CutMove {
    QString fromSheet; // the sheet the block was cut from
    QRect from;        // the cut block, columns as x
    QString toSheet;   // the sheet it is pasted on
    int rowDelta = 0;
    int colDelta = 0;

    // `formula` standing on `before` and, after the move, on `after` (the
    // same sheet for a formula that stays); none when nothing changes.
    std::optional<QString> rewritten(const QString& formula, const QString& before, const QString& after) const;
    // The same over the formulas of every sheet's rules and every name; a
    // name of cells wholly inside the cut block names them where they went.
    RecordFormulas::Result rewrittenRecords(QList<Sheet>& sheets, QList<NamedRange>& names) const;
};
