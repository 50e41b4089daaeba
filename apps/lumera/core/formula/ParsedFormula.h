#pragma once

#include "formula/FormulaAdjuster.h"
#include "formula/FormulaNode.h"
#include "model/SharedFormula.h"

#include <QString>
#include <memory>
#include <mutex>
#include <optional>

// A formula parsed once and kept: its tree (or the parse error to show),
// parsed for one cell, the anchor. Immutable and shared: every cell whose
// formula differs from the anchor's only by position (a filled column, a
// shared-formula group of a file) holds the same form, reads through it with
// its relative references moved by its distance from the anchor, and gets its
// own formula text from it on demand. It is the model's SharedFormula, so
// cells hold it directly (Cell::setSharedFormula).
class ParsedFormulaPtr;
class ParsedFormula : public SharedFormula {
public:
    // Parses formula text (without "=") written in the cell at (row, col).
    static ParsedFormulaPtr parse(const QString& text, int row, int col);
    // The form of this one's anchor text written in the cell at (row, col)
    // instead, as parse() would make it, its tree shared rather than parsed
    // again: copies of one text in many cells (a row a file repeats) cost
    // one parse and a small form each.
    ParsedFormulaPtr anchoredAt(int row, int col) const;

    bool ok() const { return m_tree != nullptr; }
    const FormulaNode& tree() const { return *m_tree; }
    const FormulaError& error() const { return m_error; }
    int anchorRow() const { return m_row; }
    int anchorCol() const { return m_col; }
    // The tree calls a volatile function (RAND, NOW ...).
    bool isVolatile() const { return m_volatile; }
    // The tree calls a function that computes the reference it reads as it
    // runs (INDIRECT): the cells it reads are known only once it has run.
    bool computesReference() const { return m_computesReference; }
    // The same of any tree (a defined name's formula).
    static bool computesReference(const FormulaNode& tree);
    // The result may change when cells move though the references keep
    // naming the same cells: the tree asks for a position (ROW, COLUMN) or
    // reads a defined name (whose cells may change with them).
    bool readsPlace() const { return m_readsPlace; }
    // Whether the formula calls a function the engine lacks (a name written
    // without "()" is a name, not a call).
    bool callsMissingFunction() const;
    // The anchor's text tokenized, made once on first use.
    const FormulaAdjuster& adjuster() const;

    // The formula text (without "=") of the cell at (row, col): the anchor's
    // text with its relative references moved.
    QString textAt(int row, int col) const override;
    // textAt(row, col) == text, without building the text.
    bool hasTextAt(const QString& text, int row, int col) const;
    // Whether every reference of textAt(row, col) stays on the sheet.
    bool referencesStayOnSheetAt(int row, int col) const;

private:
    ParsedFormula() = default;

    QString m_text;
    mutable std::once_flag m_adjusterMade;
    // The text tokenized once, for textAt; held apart, as most forms never need it.
    mutable std::unique_ptr<const FormulaAdjuster> m_adjuster;
    FormulaNodePtr m_tree;
    FormulaError m_error;
    int m_row = 0;
    int m_col = 0;
    bool m_volatile = false;
    bool m_computesReference = false;
    bool m_readsPlace = false;
};

// A counted reference to a parsed form (copies share it), as cells hold it.
class ParsedFormulaPtr {
public:
    ParsedFormulaPtr() = default;
    explicit ParsedFormulaPtr(const ParsedFormula* form) : m_ref(form) {}
    // The form a cell holds when it is a parsed form; null otherwise.
    static ParsedFormulaPtr of(const SharedFormulaRef& ref) {
        ParsedFormulaPtr p;
        if (dynamic_cast<const ParsedFormula*>(ref.get()))
            p.m_ref = ref;
        return p;
    }

    const ParsedFormula* get() const { return static_cast<const ParsedFormula*>(m_ref.get()); }
    const ParsedFormula* operator->() const { return get(); }
    const ParsedFormula& operator*() const { return *get(); }
    explicit operator bool() const { return bool(m_ref); }
    bool operator==(const ParsedFormulaPtr& other) const { return m_ref == other.m_ref; }
    void reset() { m_ref = SharedFormulaRef(); }
    // The reference a cell stores.
    const SharedFormulaRef& ref() const { return m_ref; }

private:
    SharedFormulaRef m_ref;
};
