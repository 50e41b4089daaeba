#pragma once

#include <QString>
#include <optional>

// What a cell holds, or what its formula gave, typed.
enum class CellKind : quint8 { Empty, Number, Boolean, Error, Text };

// A typed cell value: empty, a number, a boolean, an error (by its display
// text, "#DIV/0!") or a text. A number or boolean may carry the text it was
// given as ("1.50", "true") when that differs from its canonical text; `text()`
// gives that text back exactly.
class CellValue {
public:
    CellValue() = default;

    static CellValue number(double n, const QString& typedText = {});
    static CellValue boolean(bool b, const QString& typedText = {});
    static CellValue error(const QString& displayText);
    static CellValue fromText(const QString& text);

    // A value typed in or read from a file as text: a number when the whole
    // text is one, TRUE or FALSE in any case a boolean, "" empty, else a text.
    static CellValue fromEnteredText(const QString& text);
    // A result given as display text: a number when the whole text is one,
    // exactly "TRUE" or "FALSE" a boolean, else a text (kept even when empty).
    static CellValue fromDisplayText(const QString& text);

    // TRUE or FALSE in any case, as typed-in text reads them.
    static std::optional<bool> logicalWord(const QString& text);

    CellKind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == CellKind::Empty; }
    // True when text() is "" (cheaper than asking for it).
    bool hasEmptyText() const {
        return m_kind == CellKind::Empty ||
               ((m_kind == CellKind::Text || m_kind == CellKind::Error) && m_text.isEmpty());
    }
    bool isNumber() const { return m_kind == CellKind::Number; }
    bool isBoolean() const { return m_kind == CellKind::Boolean; }
    bool isError() const { return m_kind == CellKind::Error; }
    bool isText() const { return m_kind == CellKind::Text; }

    // The number of a Number (a Boolean reads 1 or 0); 0 otherwise.
    double numberValue() const { return m_number; }
    bool booleanValue() const { return m_kind == CellKind::Boolean && m_number != 0; }
    // The text of a Text, the display text of an Error; empty otherwise.
    QString textValue() const {
        return m_kind == CellKind::Text || m_kind == CellKind::Error ? m_text : QString();
    }
    // The text given beside a number or boolean, empty when canonical.
    const QString& typedText() const {
        static const QString none;
        return m_kind == CellKind::Number || m_kind == CellKind::Boolean ? m_text : none;
    }

    // The value as text: the typed text when one was kept, else a number's
    // canonical text, "TRUE"/"FALSE", the error's display text or the text.
    QString text() const;

    bool operator==(const CellValue& other) const = default;

private:
    friend class Cell;
    CellValue(CellKind kind, double number, const QString& text) : m_kind(kind), m_number(number), m_text(text) {}

    CellKind m_kind = CellKind::Empty;
    double m_number = 0;
    QString m_text;
};
