#include "SavedValue.h"

#include "FormulaError.h"

namespace SavedValue {

CellValue of(const Cell& cell) {
    if (!cell.hasFormula() && !cell.isSpillResult())
        return cell.content();
    const CellValue& result = cell.result();
    if (result.isText() && FormulaError::fromDisplayText(result.textValue()))
        return CellValue::error(result.textValue());
    return result;
}

SpillArea spillArea(const Sheet& sheet, int row, int col) {
    SpillArea area;
    const Cell& origin = sheet.cellAt(row, col);
    if (!origin.hasFormula() || origin.isSpillResult())
        return area;
    while (col + area.columns < sheet.columnCount() && sheet.cellAt(row, col + area.columns).isSpillResult() &&
           !sheet.cellAt(row, col + area.columns).hasFormula())
        ++area.columns;
    while (row + area.rows < sheet.rowCount() && sheet.cellAt(row + area.rows, col).isSpillResult() &&
           !sheet.cellAt(row + area.rows, col).hasFormula())
        ++area.rows;
    return area;
}

QString standardErrorCode(QStringView displayText) {
    const std::optional<FormulaError> error = FormulaError::fromDisplayText(displayText);
    if (!error)
        return QStringLiteral("#VALUE!");
    switch (error->kind()) {
    case FormulaError::DivisionByZero:
    case FormulaError::InvalidValue:
    case FormulaError::InvalidName:
    case FormulaError::InvalidReference:
    case FormulaError::InvalidNumber:
    case FormulaError::NotAvailable:
    case FormulaError::NullIntersection:
        return error->description();
    case FormulaError::UnknownFunction:
    case FormulaError::SyntaxError:
        return QStringLiteral("#NAME?");
    case FormulaError::CircularReference:
    case FormulaError::Spill:
        return QStringLiteral("#REF!");
    case FormulaError::WrongArgumentCount:
    case FormulaError::TypeMismatch:
    case FormulaError::Generic:
        break;
    }
    return QStringLiteral("#VALUE!");
}

} // namespace SavedValue
