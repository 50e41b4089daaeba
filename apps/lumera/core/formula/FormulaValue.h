#pragma once

#include "formula/FormulaError.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

class Cell;
class CellValue;
class FormulaArray;
class FormulaValue;
// A list of values, as a row handed to FormulaArray.
using FormulaRow = QList<FormulaValue>;

// The result of evaluating anything: a number, text, logical value, error,
// array or nothing (a blank cell). Small and cheap to copy: texts are
// implicitly shared and arrays are shared and immutable.
class FormulaValue {
public:
    enum class Type : quint8 { Empty, Number, Text, Bool, Error, Array };

    FormulaValue() = default;
    FormulaValue(double number) : m_v(number) {}
    FormulaValue(int number) : m_v(double(number)) {}
    FormulaValue(qint64 number) : m_v(double(number)) {}
    FormulaValue(const QString& text) : m_v(text) {}
    FormulaValue(QString&& text) : m_v(std::move(text)) {}
    FormulaValue(const FormulaError& error) : m_v(error) {}
    FormulaValue(FormulaError::Kind error) : m_v(FormulaError(error)) {}
    // Logical values are made with boolean(); these would convert silently.
    FormulaValue(bool) = delete;
    FormulaValue(const char*) = delete;

    static FormulaValue number(double n) { return FormulaValue(n); }
    static FormulaValue text(const QString& t) { return FormulaValue(t); }
    static FormulaValue boolean(bool b);
    static FormulaValue error(const FormulaError& e) { return FormulaValue(e); }
    static FormulaValue array(FormulaArray values);
    static FormulaValue empty() { return {}; }

    Type type() const { return Type(m_v.index()); }
    bool isEmpty() const { return type() == Type::Empty; }
    bool isNumber() const { return type() == Type::Number; }
    bool isText() const { return type() == Type::Text; }
    bool isBool() const { return type() == Type::Bool; }
    bool isError() const { return type() == Type::Error; }
    bool isArray() const { return type() == Type::Array; }

    // The payloads; each may be read only for its own type.
    double numberValue() const { return std::get<double>(m_v); }
    const QString& textValue() const { return std::get<QString>(m_v); }
    bool boolValue() const { return std::get<bool>(m_v); }
    const FormulaError& errorValue() const { return std::get<FormulaError>(m_v); }
    const FormulaArray& arrayValue() const { return *std::get<std::shared_ptr<const FormulaArray>>(m_v); }

    // What the value holds as EvaluationBudget counts it: an array's held
    // elements and long texts (a text its elements share counted once), a
    // long text's size; nothing for other single values.
    qint64 heldElements() const;

    // The display text: a number by NumberText (not finite: "#NUM!"), a text
    // as it stands, "TRUE"/"FALSE", an error's text, an array's first element,
    // and the empty text for nothing.
    QString description() const;
    QString toString() const { return description(); }
    // The text a formula turns the value into ("&", the text functions, a
    // number where a text is expected): a number as General shows it, at most
    // 15 significant digits ("Total: "&(0.1+0.2) is "Total: 0.3"); anything
    // else its display text. The display text keeps every digit for what must
    // read back the same number (a file's values, VALUE).
    QString asText() const;

    // Number: itself; text: the whole text as a finite decimal literal; logical:
    // 1 or 0; empty: 0; error and array: none.
    std::optional<double> asNumber() const;
    // Number: non-zero; text: TRUE or FALSE in any case; logical: itself;
    // error, array and empty: none.
    std::optional<bool> asBool() const;

    // The value formulas read from a cell: a formula's result (the empty text
    // included), another cell's computed text when present and not empty (a
    // number, exactly "TRUE"/"FALSE", an error's display text, or text), else
    // its raw value (empty, a number, TRUE/FALSE in any case, or text).
    static FormulaValue fromCell(const Cell& cell);
    // The value as a cell's typed result (an array gives its first element's text).
    CellValue toCellValue() const;
    // The number a cell adds to a list of numbers: numbers, and 1 or 0 for
    // logical values; blank cells, texts and errors add nothing.
    static std::optional<double> numberFromCell(const Cell& cell);

    // Same type and payload (arrays element by element).
    bool operator==(const FormulaValue& other) const;

private:
    std::variant<std::monostate, double, QString, bool, FormulaError, std::shared_ptr<const FormulaArray>>
        m_v;
};

#include "formula/FormulaArray.h"
