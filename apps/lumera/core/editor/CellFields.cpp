#include "CellFields.h"

CellFields CellFields::content() {
    return {[](Cell& target, const Cell& source) {
                target.value = source.value;
                target.setFormulaOpt(source.formulaOpt());
                target.setComputedValueOpt(source.computedValueOpt());
            },
            true};
}

CellFields CellFields::fillColor() {
    return {[](Cell& target, const Cell& source) {
                target.editFormat([&](CellFormat& f) { f.fillColor = source.format().fillColor; });
            },
            false};
}
