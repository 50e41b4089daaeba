#include "CellRef.h"

#include "LumeraDocument.h"

QString CellRef::description() const {
    const QString cell = LumeraDocument::columnLetter(col) + QString::number(qint64(row) + 1);
    return hasSheet() ? sheet + u'!' + cell : cell;
}
