#include "CellFields.h"

namespace {

void copyContent(Cell& target, const Cell& source) {
    target.value = source.value;
    target.setFormulaOpt(source.formulaOpt());
    target.setComputedValueOpt(source.computedValueOpt());
}

} // namespace

CellFields CellFields::content() {
    return {copyContent, true};
}

CellFields CellFields::format() {
    return {[](Cell& target, const Cell& source) { target.setFormatPointer(source.formatPointer()); }, false};
}

CellFields CellFields::contentAndFormat() {
    return {[](Cell& target, const Cell& source) {
                copyContent(target, source);
                target.setFormatPointer(source.formatPointer());
            },
            true};
}

CellFields CellFields::fillColor() {
    return {[](Cell& target, const Cell& source) {
                target.editFormat([&](CellFormat& f) { f.fillColor = source.format().fillColor; });
            },
            false};
}
