/*
 * Pairs each field group's copy function with a flag; CellWriter calls the function for each cell
 * it writes and recalculates only when the flag is true, so groups that touch formatting alone
 * pass false.
 */
#include "editor/CellFields.h"

namespace {

void copyContent(Cell& target, const Cell& source) {
    target.copyContentFrom(source);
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
                // Edits one field, so the target's other formatting stays.
                target.editFormat([&](CellFormat& f) { f.fillColor = source.format().fillColor; });
            },
            false};
}
