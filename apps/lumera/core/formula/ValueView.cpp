/*
 * Builds small tagged views of cell and formula values and reads them back as numbers, text or
 * full values. The type tag decides which one field is meaningful: a number, a pointer to text, or
 * a pointer to a whole value. The pointers are borrowed, so a view is valid only while its source
 * stays alive and unchanged.
 */
#include "formula/ValueView.h"

#include "formatkit/NumberText.h"
#include "model/Cell.h"

ValueView::ValueView(const FormulaValue& value) : m_type(value.type()) {
    switch (m_type) {
    case FormulaValue::Type::Number:
        m_number = value.numberValue();
        break;
    case FormulaValue::Type::Bool:
        m_number = value.boolValue() ? 1 : 0;
        break;
    case FormulaValue::Type::Text:
        m_text = &value.textValue();
        break;
    case FormulaValue::Type::Error:
    case FormulaValue::Type::Array:
        m_value = &value;
        break;
    case FormulaValue::Type::Empty:
        break;
    }
}

ValueView ValueView::number(double n) {
    ValueView v;
    v.m_type = FormulaValue::Type::Number;
    v.m_number = n;
    return v;
}

ValueView ValueView::boolean(bool b) {
    ValueView v;
    v.m_type = FormulaValue::Type::Bool;
    v.m_number = b ? 1 : 0;
    return v;
}

ValueView ValueView::text(const QString& text) {
    ValueView v;
    v.m_type = FormulaValue::Type::Text;
    v.m_text = &text;
    return v;
}

// The common forms only: a plain content, or a formula's typed result (which
// readers see even when it is empty). Everything else goes through fromCell,
// which holds the whole rule.
ValueView ValueView::ofCell(const Cell& cell, FormulaValue& spare) {
    const bool result = cell.hasComputedValue();
    // A computed value on a cell without a formula skips this shortcut and is read by fromCell.
    if (!result || cell.hasFormula()) {
        const Cell::ShownRef shown = cell.shownRef();
        switch (shown.kind) {
        case CellKind::Empty:
            return {};
        case CellKind::Number:
            return number(shown.number);
        case CellKind::Boolean:
            return boolean(shown.number != 0);
        case CellKind::Text:
            // A result marked as display text, or a missing text pointer, leaves the switch for
            // the full reading.
            if (shown.text && !(result && cell.resultIsDisplayText()))
                return text(*shown.text);
            break;
        case CellKind::Error:
            break;
        }
    }
    // Overwriting spare ends the use of an earlier view that refers to it, so finish with one
    // cell's view before reusing spare for the next.
    spare = FormulaValue::fromCell(cell);
    return ValueView(spare);
}

std::optional<double> ValueView::asNumber() const {
    switch (m_type) {
    case FormulaValue::Type::Number:
    case FormulaValue::Type::Bool:
        return m_number;
    case FormulaValue::Type::Text:
        // Text that does not parse gives no number, unlike a blank, which counts as 0.
        return NumberText::parse(*m_text);
    case FormulaValue::Type::Empty:
        return 0.0;
    default:
        return std::nullopt;
    }
}

QString ValueView::description() const {
    switch (m_type) {
    case FormulaValue::Type::Empty:
        return {};
    case FormulaValue::Type::Number:
        return NumberText::format(m_number);
    case FormulaValue::Type::Text:
        return *m_text;
    case FormulaValue::Type::Bool:
        return m_number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
        // Only errors and arrays get here, and only the constructor from a FormulaValue makes
        // those, so m_value is set.
        return m_value->description();
    }
}

FormulaValue ValueView::toValue() const {
    switch (m_type) {
    case FormulaValue::Type::Empty:
        return {};
    case FormulaValue::Type::Number:
        return m_number;
    case FormulaValue::Type::Text:
        return *m_text;
    case FormulaValue::Type::Bool:
        return FormulaValue::boolean(m_number != 0);
    default:
        return *m_value;
    }
}
