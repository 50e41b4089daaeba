/*
 * Converts between cells and the values formulas work with, and reads such values as text, number
 * or logical. Cells come in through fromCell, or through numberFromCell when just a number is
 * wanted; both ask readsResult whether the cell's result or its content counts, so they agree on
 * the source. toCellValue is the way back. Arrays sit behind a shared pointer to const, and one
 * charged to the evaluation budget gives its charge back when its last holder lets go.
 */
#include "formula/FormulaValue.h"

#include "model/Cell.h"
#include "model/CellTextFormatter.h"
#include "formatkit/NumberText.h"
#include "formula/EvaluationBudget.h"

#include <QSet>

#include <cmath>

namespace {

std::optional<bool> logicalWord(const QString& text) {
    return CellValue::logicalWord(text);
}

// Whether readers see the cell's result rather than its content. A formula's
// result is what it shows, the empty text included: a file's cached value
// stands in as that result only until the formula is evaluated, and the
// content a file gave a formula cell is never read. Another cell's empty
// result falls back to its content.
bool readsResult(const Cell& cell, const CellValue& result) {
    return cell.hasComputedValue() && (cell.hasFormula() || !result.hasEmptyText());
}

} // namespace

FormulaValue FormulaValue::boolean(bool b) {
    FormulaValue v;
    v.m_v = b;
    return v;
}

namespace {

// Counts what is stored, not the array's full extent: a tail adds one row however many rows it
// stands for. Six held values in three columns plus a tail make 6 + 3 = 9, before the size of
// texts is added. An element that is itself an array adds just its own slot.
qint64 heldBy(const FormulaArray& values) {
    qint64 elements = values.heldValues().size() + (values.hasTail() ? values.columnCount() : 0);
    // A text many elements share is held once: it counts once.
    QSet<const QChar*> counted;
    // Both calls below share `counted`, so a text found in the held values and again in the tail
    // adds its size once. The key is the address of the characters, which copies of a QString
    // share; equal texts in separate buffers count separately.
    const auto textsOf = [&counted](const auto& held) {
        qint64 more = 0;
        for (const FormulaValue& e : held) {
            if (!e.isText())
                continue;
            const QString& text = e.textValue();
            const qint64 size = EvaluationBudget::textElements(text.size());
            if (size > 0 && !counted.contains(text.constData())) {
                counted.insert(text.constData());
                more += size;
            }
        }
        return more;
    };
    elements += textsOf(values.heldValues());
    if (values.hasTail())
        elements += textsOf(values.row(values.heldRows()));
    return elements;
}

} // namespace

qint64 FormulaValue::heldElements() const {
    if (isArray())
        return heldBy(arrayValue());
    return isText() ? EvaluationBudget::textElements(textValue().size()) : 0;
}

FormulaValue FormulaValue::array(FormulaArray values) {
    FormulaValue v;
    // What a formula's arrays hold is counted while they are held, long
    // texts by their size.
    const qint64 elements = EvaluationBudget::counting() ? heldBy(values) : 0;
    // The count has to be taken before `values` is moved from below. With counting off the walk
    // over the elements is skipped and the charge is zero.
    const EvaluationBudget::Held held = EvaluationBudget::chargeElements(elements);
    if (held.elements == 0) {
        v.m_v = std::make_shared<const FormulaArray>(std::move(values));
        return v;
    }
    // The deleter keeps its own copy of `held`, so exactly what was charged is released, however
    // long the array lives. It replaces the default deleter and so must delete the array itself.
    v.m_v = std::shared_ptr<const FormulaArray>(new FormulaArray(std::move(values)), [held](const FormulaArray* array) {
        EvaluationBudget::released(held);
        delete array;
    });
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
        const FormulaArray& values = arrayValue();
        if (values.elementCount() == 0)
            return {};
        return values.at(0, 0).description();
    }
    }
    return {};
}

// Differs from description() in how numbers are written. An array recurses through asText, so a
// number in its top left corner is written the same way as a single one.
QString FormulaValue::asText() const {
    if (isNumber())
        return CellTextFormatter::generalNumberText(numberValue());
    if (isArray()) {
        const FormulaArray& values = arrayValue();
        return values.elementCount() == 0 ? QString() : values.at(0, 0).asText();
    }
    return description();
}

// Empty reads as 0 and TRUE as 1, while text counts if it parses as a number. Errors and arrays
// give none, so a caller has to deal with those first.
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

// Unlike in asNumber, an empty value gives none here rather than a false. Any number but zero is
// true, -0.5 included.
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
    // A plain number or blank, the bulk of a data column, without a CellValue.
    if (!cell.hasComputedValue() && (cell.kind() == CellKind::Number || cell.kind() == CellKind::Empty))
        return cell.kind() == CellKind::Number ? FormulaValue(cell.number()) : FormulaValue();
    CellValue value = cell.result();
    // Kept for the Text case below: text taken from the content is never turned into an error.
    const bool useResult = readsResult(cell, value);
    if (!useResult)
        value = cell.content();
    switch (value.kind()) {
    case CellKind::Empty:
        return {};
    case CellKind::Number:
        return value.numberValue();
    case CellKind::Boolean:
        return boolean(value.booleanValue());
    case CellKind::Error:
        // Error text that FormulaError does not recognise is passed on as plain text.
        if (auto error = FormulaError::fromDisplayText(value.textValue()))
            return *error;
        return value.textValue();
    case CellKind::Text:
        // A formula's text result stays text ("#N/A" included); a cached
        // result given as display text reads an error's text as the error.
        if (useResult && cell.resultIsDisplayText()) {
            if (auto error = FormulaError::fromDisplayText(value.textValue()))
                return *error;
        }
        return value.textValue();
    }
    return {};
}

CellValue FormulaValue::toCellValue() const {
    switch (type()) {
    case Type::Number:
        return CellValue::number(numberValue());
    case Type::Bool:
        return CellValue::boolean(boolValue());
    case Type::Error:
        return CellValue::error(errorValue().description());
    case Type::Text:
        return CellValue::fromText(textValue());
    case Type::Empty:
        return CellValue::fromText(QString());
    case Type::Array:
        break;
    }
    return CellValue::fromText(description());
}

// Stricter than fromCell followed by asNumber: text is not parsed and a blank gives none instead
// of 0, while a logical value counts as a number.
std::optional<double> FormulaValue::numberFromCell(const Cell& cell) {
    if (!cell.hasComputedValue()) {
        if (cell.kind() == CellKind::Number || cell.kind() == CellKind::Boolean)
            return cell.number();
        return std::nullopt;
    }
    CellValue v = cell.result();
    if (!readsResult(cell, v))
        v = cell.content();
    if (v.isNumber() || v.isBoolean())
        return v.numberValue();
    return std::nullopt;
}

// Nothing is converted, so the number 1 and TRUE differ, and texts differing in case are unequal.
bool FormulaValue::operator==(const FormulaValue& other) const {
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::Empty:
        return true;
    case Type::Number:
        // NaN never equals itself under ==, so two NaN values are matched explicitly; otherwise a
        // NaN value would differ from its own copy.
        return numberValue() == other.numberValue() ||
               (std::isnan(numberValue()) && std::isnan(other.numberValue()));
    case Type::Text:
        return textValue() == other.textValue();
    case Type::Bool:
        return boolValue() == other.boolValue();
    case Type::Error:
        return errorValue() == other.errorValue();
    case Type::Array:
        return arrayValue() == other.arrayValue();
    }
    return false;
}
