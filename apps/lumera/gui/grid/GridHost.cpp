#include "grid/GridHost.h"

const Sheet& GridHost::activeSheet(const LumeraDocument& document, int index) {
    Q_ASSERT(!document.sheets.isEmpty());
    if (index >= 0 && index < document.sheets.size())
        return document.sheets[index];
    return document.sheets.first();
}
