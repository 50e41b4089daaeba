#pragma once

#include "model/Sheet.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

// What one sheet writes to an OpenDocument table: its rectangle and the
// merges, comments and validations that are kept.
struct OdsSheetPlan {
    int columns = 0;
    int rows = 0;
    QList<MergedRegion> merges;            // corners ordered, inside the rectangle, sorted by start row
    QHash<qint64, QString> comments;       // row * columns + col -> text
    QList<DataValidationRule> validations; // those written, inside the rectangle
    // Each range of those written, in order, and the index into
    // `validations` of the rule of each.
    QList<RuleRange> validationAreas;
    QList<int> validationOfArea;
    QSet<int> filteredRows;                // the rows the auto filter hides
    QMap<int, double> grownRows;           // rows of no height of their own grown for their text, in points

    static OdsSheetPlan of(const Sheet& sheet);
};
