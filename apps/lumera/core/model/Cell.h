#pragma once

#include "CellFormat.h"

#include <QString>
#include <optional>

// One cell of a sheet: the text the user entered or the file held, an optional
// formula (stored without "="), an optional computed text, and its format.
// Kept compact: the optional texts are flagged in one byte and the format is a
// pointer to an interned CellFormat.
class Cell {
public:
    QString value;

    bool hasFormula() const { return m_flags & HasFormula; }
    // The formula text without "="; empty when the cell has none.
    const QString& formula() const { return m_formula; }
    std::optional<QString> formulaOpt() const {
        return hasFormula() ? std::optional<QString>(m_formula) : std::nullopt;
    }
    void setFormula(const QString& f) {
        m_formula = f;
        m_flags |= HasFormula;
    }
    void setFormulaOpt(const std::optional<QString>& f) { f ? setFormula(*f) : clearFormula(); }
    void clearFormula() {
        m_formula.clear();
        m_flags &= ~HasFormula;
    }

    bool hasComputedValue() const { return m_flags & HasComputed; }
    const QString& computedValue() const { return m_computed; }
    std::optional<QString> computedValueOpt() const {
        return hasComputedValue() ? std::optional<QString>(m_computed) : std::nullopt;
    }
    void setComputedValue(const QString& v) {
        m_computed = v;
        m_flags |= HasComputed;
    }
    void setComputedValueOpt(const std::optional<QString>& v) {
        v ? setComputedValue(*v) : clearComputedValue();
    }
    void clearComputedValue() {
        m_computed.clear();
        m_flags &= ~HasComputed;
    }

    bool isSpillResult() const { return m_flags & SpillResult; }
    void setSpillResult(bool on) { on ? m_flags |= SpillResult : m_flags &= ~SpillResult; }

    // The computed text when present (even when empty), else the value.
    const QString& displayValue() const { return hasComputedValue() ? m_computed : value; }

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

    // Shorthands for the fields read most often.
    bool isLocked() const { return format().isLocked; }
    bool isBold() const { return format().isBold; }

    // True when the cell holds nothing: no value, formula or computed text.
    bool isEmpty() const {
        return value.isEmpty() && !hasFormula() && (!hasComputedValue() || m_computed.isEmpty());
    }

private:
    enum Flag : quint8 { HasFormula = 1, HasComputed = 2, SpillResult = 4 };
    QString m_formula;
    QString m_computed;
    const CellFormat* m_format = nullptr;
    quint8 m_flags = 0;
};
