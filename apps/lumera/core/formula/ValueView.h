#pragma once

#include "formula/FormulaValue.h"

#include <QString>
#include <optional>

class Cell;

// A value read in place, for passes that test many cells one by one (criteria,
// lookup indexes): numbers, logical values, blanks and texts are held without a
// copy of their text; errors and arrays refer to a FormulaValue the reader keeps
// alive while the view is used. A view reads exactly as the value it stands for.
class ValueView {
public:
    ValueView() = default;
    // Refers to `value`, which must outlive the view.
    explicit ValueView(const FormulaValue& value);

    static ValueView number(double n);
    static ValueView boolean(bool b);
    // Refers to `text`, which must outlive the view.
    static ValueView text(const QString& text);
    // The cell as FormulaValue::fromCell reads it. Cells held in a form the view
    // has no place for (errors, cached results given as text) are read in full
    // into `spare`, which must outlive the view.
    static ValueView ofCell(const Cell& cell, FormulaValue& spare);

    FormulaValue::Type type() const { return m_type; }
    bool isEmpty() const { return m_type == FormulaValue::Type::Empty; }
    double numberValue() const { return m_number; }
    bool boolValue() const { return m_number != 0; }
    const QString& textValue() const { return *m_text; }

    // As FormulaValue::asNumber() and description().
    std::optional<double> asNumber() const;
    QString description() const;
    FormulaValue toValue() const;

private:
    FormulaValue::Type m_type = FormulaValue::Type::Empty;
    double m_number = 0;            // Number; Bool as 1 or 0
    const QString* m_text = nullptr; // Text
    const FormulaValue* m_value = nullptr; // Error, Array
};
