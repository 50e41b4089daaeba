#pragma once

#include "model/Sheet.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The comments of a sheet: the comments part, and the legacy drawing of note
// shapes that other spreadsheet programs need to show them.
namespace XlsxComments {

struct Entry {
    int col = 0;
    int row = 0;
    QString text;
};

// The sheet's comments on cells inside the grid, by row then column.
QList<Entry> entries(const Sheet& sheet);

QByteArray commentsXml(const QList<Entry>& entries);
// Shape ids come in blocks of 1024 that must not repeat within a workbook:
// the drawing takes the blocks from `firstBlock` on and returns how many.
QByteArray vmlXml(const QList<Entry>& entries, int firstBlock, int* blocksUsed);

} // namespace XlsxComments
