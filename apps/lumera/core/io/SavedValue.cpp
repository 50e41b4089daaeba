/*
 * Chooses what the file writers store for a cell and turns the program's error texts into codes a
 * file can hold. Values keep an error's full display text; narrowing it to a code is a separate
 * step, where the XLSX variant differs from the standard one only for spill errors.
 */
#include "io/SavedValue.h"

#include "formula/FormulaError.h"
#include "formula/FormulaParser.h"
#include "formula/ParsedFormula.h"
#include "model/ExternalBook.h"


namespace SavedValue {

CellValue of(const Cell& cell) {
    // Typed content is returned untouched, so a text "#DIV/0!" the user entered is not turned into
    // an error here.
    if (!cell.hasFormula() && !cell.isSpillResult())
        return cell.content();
    const CellValue& result = cell.result();
    if (result.isText() && FormulaError::fromDisplayText(result.textValue()))
        return CellValue::error(result.textValue());
    return result;
}

QString standardErrorCode(QStringView displayText) {
    const std::optional<FormulaError> error = FormulaError::fromDisplayText(displayText);
    // A text that names no known error still needs a code, and gets the general one.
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
        // These have no nearer code and share the fallback below.
        break;
    }
    return QStringLiteral("#VALUE!");
}

QString xlsxErrorCode(QStringView displayText) {
    const std::optional<FormulaError> error = FormulaError::fromDisplayText(displayText);
    return error && error->kind() == FormulaError::Spill ? error->description() : standardErrorCode(displayText);
}

bool keepsUnparsedText(const Cell& cell) {
    if (!cell.hasFormula())
        return false;
    // A formula already held in parsed form answers from that parse; otherwise the text is parsed
    // here.
    const auto* form = dynamic_cast<const ParsedFormula*>(cell.sharedFormula());
    if (form ? form->ok() : FormulaParser::parseFormula(cell.formula()).ok())
        return false;
    // Another workbook's names ("[1]!Rate") are the links' to write.
    return !ExternalBook::isRead(cell.formula());
}

} // namespace SavedValue
