#include "FormulaValue.h"

#include "Cell.h"
#include "NumberText.h"

#include <cmath>

namespace {

// TRUE or FALSE under full upper-casing; none for anything else.
std::optional<bool> logicalWord(const QString& text) {
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    // Only a word starting with t or f can upper-case to TRUE or FALSE.
    const char16_t first = text.front().unicode();
    if (first < 0x80 && first != u't' && first != u'T' && first != u'f' && first != u'F')
        return std::nullopt;
    const QString upper = text.toUpper();
    if (upper == u"TRUE")
        return true;
    if (upper == u"FALSE")
        return false;
    return std::nullopt;
}

} // namespace

FormulaValue FormulaValue::boolean(bool b) {
    FormulaValue v;
    v.m_v = b;
    return v;
}

FormulaValue FormulaValue::array(FormulaArray rows) {
    FormulaValue v;
    v.m_v = std::make_shared<const FormulaArray>(std::move(rows));
    return v;
}

QString FormulaValue::description() const {
    switch (type()) {
    case Type::Empty:
        return {};
    case Type::Number:
        return NumberText::format(numberValue());
    case Type::Text:
        return textValue();
    case Type::Bool:
        return boolValue() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Type::Error:
        return errorValue().description();
    case Type::Array: {
        const FormulaArray& rows = arrayRows();
        if (rows.isEmpty() || rows.front().isEmpty())
            return {};
        return rows.front().front().description();
    }
    }
    return {};
}

std::optional<double> FormulaValue::asNumber() const {
    switch (type()) {
    case Type::Number:
        return numberValue();
    case Type::Text:
        return NumberText::parse(textValue());
    case Type::Bool:
        return boolValue() ? 1.0 : 0.0;
    case Type::Empty:
        return 0.0;
    default:
        return std::nullopt;
    }
}

std::optional<bool> FormulaValue::asBool() const {
    switch (type()) {
    case Type::Number:
        return numberValue() != 0;
    case Type::Text:
        return logicalWord(textValue());
    case Type::Bool:
        return boolValue();
    default:
        return std::nullopt;
    }
}

FormulaValue FormulaValue::fromCell(const Cell& cell) {
    if (cell.hasComputedValue() && !cell.computedValue().isEmpty()) {
        const QString& text = cell.computedValue();
        if (auto n = NumberText::parse(text))
            return *n;
        if (text == u"TRUE")
            return boolean(true);
        if (text == u"FALSE")
            return boolean(false);
        if (auto error = FormulaError::fromDisplayText(text))
            return *error;
        return text;
    }
    const QString& raw = cell.value;
    if (raw.isEmpty())
        return {};
    if (auto n = NumberText::parse(raw))
        return *n;
    if (auto b = logicalWord(raw))
        return boolean(*b);
    return raw;
}

std::optional<double> FormulaValue::numberFromCell(const Cell& cell) {
    const QString& text =
        (cell.hasComputedValue() && !cell.computedValue().isEmpty()) ? cell.computedValue() : cell.value;
    if (text.isEmpty())
        return std::nullopt;
    if (auto n = NumberText::parse(text))
        return n;
    const FormulaValue v = fromCell(cell);
    if (v.isBool())
        return v.boolValue() ? 1.0 : 0.0;
    return std::nullopt;
}

bool FormulaValue::operator==(const FormulaValue& other) const {
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::Empty:
        return true;
    case Type::Number:
        return numberValue() == other.numberValue() ||
               (std::isnan(numberValue()) && std::isnan(other.numberValue()));
    case Type::Text:
        return textValue() == other.textValue();
    case Type::Bool:
        return boolValue() == other.boolValue();
    case Type::Error:
        return errorValue() == other.errorValue();
    case Type::Array:
        return arrayRows() == other.arrayRows();
    }
    return false;
}
