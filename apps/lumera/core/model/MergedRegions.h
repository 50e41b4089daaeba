#pragma once

#include "model/SheetRecords.h"

#include <QList>

// Merged ranges as a file can hold them: pairwise apart.
namespace MergedRegions {

// The merges that are kept when some overlap: taken from the top row down
// (in their order where they start on the same row), each is kept only where
// no merge kept before it lies. Corners are put in order; a merge reaching
// outside the sheet is dropped. The kept ones stay in their order.
QList<MergedRegion> withoutOverlaps(const QList<MergedRegion>& merges);

} // namespace MergedRegions
