#include "WorkbookRecalc.h"

namespace WorkbookRecalc {

bool recalculateAll(LumeraDocument&) {
    return false;
}

} // namespace WorkbookRecalc
