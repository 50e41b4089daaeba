#pragma once

#include <QAtomicInt>
#include <QString>
#include <utility>

// The model's slot for a parsed formula. The engine derives its parsed form
// from this base; the model only keeps references and asks for text. A form is
// immutable once made and position-independent: cells whose formulas differ only
// by where they stand (a filled column of =C2*D2, =C3*D3, ...) share one form and
// each produces its own text from its position.
class SharedFormula {
public:
    SharedFormula() = default;
    SharedFormula(const SharedFormula&) = delete;
    SharedFormula& operator=(const SharedFormula&) = delete;
    virtual ~SharedFormula() = default;

    // The formula text, without "=", of a cell at (row, col), zero-based.
    virtual QString textAt(int row, int col) const = 0;

private:
    friend class SharedFormulaRef;
    mutable QAtomicInt m_refs{0};
};

// A counted reference to a shared formula; copies share the form.
class SharedFormulaRef {
public:
    SharedFormulaRef() = default;
    explicit SharedFormulaRef(const SharedFormula* form) : m_form(form) { retain(); }
    SharedFormulaRef(const SharedFormulaRef& other) : m_form(other.m_form) { retain(); }
    SharedFormulaRef(SharedFormulaRef&& other) noexcept : m_form(std::exchange(other.m_form, nullptr)) {}
    SharedFormulaRef& operator=(SharedFormulaRef other) noexcept {
        std::swap(m_form, other.m_form);
        return *this;
    }
    ~SharedFormulaRef() { release(); }

    const SharedFormula* get() const { return m_form; }
    const SharedFormula* operator->() const { return m_form; }
    explicit operator bool() const { return m_form != nullptr; }
    bool operator==(const SharedFormulaRef& other) const { return m_form == other.m_form; }

private:
    void retain() {
        if (m_form)
            m_form->m_refs.ref();
    }
    void release() {
        if (m_form && !m_form->m_refs.deref())
            delete m_form;
    }
    const SharedFormula* m_form = nullptr;
};
