#pragma once

#include "CellFormat.h"
#include "CellValue.h"
#include "SharedFormula.h"

#include <QString>
#include <optional>

// One cell of a sheet, a value. It holds three independent things:
// - its content, typed (Kind): what the user entered or the file held;
// - an optional formula: either its own text or a reference to a parsed form
//   shared by every cell of the same relative shape, with the position its text
//   is read at;
// - an optional result of that formula, typed the same way as the content;
// plus a reference to an interned format and a spill flag.
//
// The texts the old text-only cell exposed (`value()`, `formula()`,
// `computedValue()`, `displayValue()`) are produced on demand and are always
// exactly the texts that were given: a number typed as "1.50" reads back "1.50".
class Cell {
public:
    using Kind = CellKind;

    // --- Content ---------------------------------------------------------
    Kind kind() const { return m_content.kind(); }
    const CellValue& content() const { return m_content; }
    // The number of a Number content (1 or 0 for a Boolean); 0 otherwise.
    double number() const { return m_content.numberValue(); }
    bool boolean() const { return m_content.booleanValue(); }
    // The text of a Text content; empty for every other kind.
    QString text() const { return m_content.isText() ? m_content.textValue() : QString(); }
    // The display text of an Error content ("#N/A"); empty otherwise.
    QString errorText() const { return m_content.isError() ? m_content.textValue() : QString(); }

    // `typedText` is kept only where it differs from the number's canonical
    // text ("1.50", "1e3"); value() then returns it.
    void setNumber(double n, const QString& typedText = {}) { m_content = CellValue::number(n, typedText); }
    // A text stays a text even when it looks like a number, boolean or formula.
    void setText(const QString& t) { m_content = t.isEmpty() ? CellValue() : CellValue::fromText(t); }
    void setBoolean(bool b) { m_content = CellValue::boolean(b); }
    void setError(const QString& displayText) { m_content = CellValue::error(displayText); }
    void setContent(const CellValue& v) { m_content = v.hasEmptyText() ? CellValue() : v; }
    void clearValue() { m_content = CellValue(); }

    // The content as the text it was given: "" for empty, the typed text of a
    // number or boolean, the error's display text, the text.
    QString value() const { return m_content.text(); }
    // Enters `raw` as a user's typing or a file's text: "=..." becomes the
    // formula (the content is cleared), a whole number literal a Number, TRUE or
    // FALSE in any case a Boolean, anything else a Text.
    void setValue(const QString& raw);

    // --- Formula ---------------------------------------------------------
    bool hasFormula() const { return m_flags & HasFormula; }
    // The formula text without "="; empty when the cell has none.
    QString formula() const;
    std::optional<QString> formulaOpt() const {
        return hasFormula() ? std::optional<QString>(formula()) : std::nullopt;
    }
    // A formula given as text: held as text until the engine replaces it with
    // its parsed form (setSharedFormula) of the same text.
    void setFormula(const QString& f);
    void setFormulaOpt(const std::optional<QString>& f) { f ? setFormula(*f) : clearFormula(); }
    // The formula as a parsed form, read at (row, col): formula() is then
    // form->textAt(row, col).
    void setSharedFormula(SharedFormulaRef form, int row, int col);
    // The parsed form, or null while the formula is held as text (or absent).
    const SharedFormula* sharedFormula() const { return m_form.get(); }
    const SharedFormulaRef& sharedFormulaRef() const { return m_form; }
    void clearFormula();

    // --- Result ----------------------------------------------------------
    bool hasComputedValue() const { return m_flags & HasResult; }
    // The typed result; empty when there is none.
    const CellValue& result() const { return m_result; }
    void setResult(const CellValue& v) {
        m_result = v;
        m_flags |= HasResult;
    }
    // The result as display text; empty when there is none.
    QString computedValue() const { return m_result.text(); }
    std::optional<QString> computedValueOpt() const {
        return hasComputedValue() ? std::optional<QString>(computedValue()) : std::nullopt;
    }
    // A result given as display text, typed by CellValue::fromDisplayText.
    void setComputedValue(const QString& v) { setResult(CellValue::fromDisplayText(v)); }
    void setComputedValueOpt(const std::optional<QString>& v) {
        v ? setComputedValue(*v) : clearComputedValue();
    }
    void clearComputedValue() {
        m_result = CellValue();
        m_flags &= ~HasResult;
    }

    bool isSpillResult() const { return m_flags & SpillResult; }
    void setSpillResult(bool on) { on ? m_flags |= SpillResult : m_flags &= ~SpillResult; }

    // The computed text when present (even when empty), else the value.
    QString displayValue() const { return hasComputedValue() ? computedValue() : value(); }
    // The typed value a reader of the cell sees: the result when present, else the content.
    const CellValue& shownValue() const { return hasComputedValue() ? m_result : m_content; }

    // Takes `other`'s content, formula and result, types kept; format and
    // spill flag stay.
    void copyContentFrom(const Cell& other);

    // --- Format ----------------------------------------------------------
    const CellFormat& format() const { return m_format ? *m_format : *CellFormat::defaultFormat(); }
    const CellFormat* formatPointer() const { return m_format ? m_format : CellFormat::defaultFormat(); }
    void setFormat(const CellFormat& f) { m_format = CellFormat::intern(f); }
    // Shares an already interned format (readers map style indexes to these).
    void setFormatPointer(const CellFormat* interned) { m_format = interned; }
    template <typename F> void editFormat(F&& edit) {
        CellFormat f = format();
        edit(f);
        setFormat(f);
    }
    bool hasDefaultFormat() const { return !m_format || m_format == CellFormat::defaultFormat(); }

    // Shorthands for the fields read most often.
    bool isLocked() const { return format().isLocked; }
    bool isBold() const { return format().isBold; }

    // True when the cell holds nothing: no value, formula or non-empty result.
    bool isEmpty() const {
        return m_content.isEmpty() && !hasFormula() && (!hasComputedValue() || m_result.hasEmptyText());
    }
    // True when the cell equals a default cell in everything (format and flags included).
    bool isDefault() const { return m_content.isEmpty() && m_flags == 0 && hasDefaultFormat(); }

private:
    enum Flag : quint8 { HasFormula = 1, HasResult = 2, SpillResult = 4 };
    CellValue m_content;
    CellValue m_result;
    QString m_formulaText;
    SharedFormulaRef m_form;
    int m_formRow = 0;
    int m_formCol = 0;
    const CellFormat* m_format = nullptr;
    quint8 m_flags = 0;
};
