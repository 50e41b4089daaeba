#pragma once

#include "FormulaAdjuster.h"
#include "FormulaNode.h"

#include <QString>
#include <memory>
#include <mutex>
#include <optional>

// A formula parsed once and kept: its tree (or the parse error to show),
// parsed for one cell, the anchor. Immutable and shared: every cell whose
// formula differs from the anchor's only by position (a filled column, a
// shared-formula group of a file) holds the same form, reads through it with
// its relative references moved by its distance from the anchor, and gets its
// own formula text from it on demand.
class ParsedFormula {
public:
    // Parses formula text (without "=") written in the cell at (row, col).
    static std::shared_ptr<const ParsedFormula> parse(const QString& text, int row, int col);

    bool ok() const { return m_tree != nullptr; }
    const FormulaNode& tree() const { return *m_tree; }
    const FormulaError& error() const { return m_error; }
    int anchorRow() const { return m_row; }
    int anchorCol() const { return m_col; }
    // The tree calls a volatile function (RAND, NOW ...).
    bool isVolatile() const { return m_volatile; }

    // The formula text (without "=") of the cell at (row, col): the anchor's
    // text with its relative references moved.
    QString textAt(int row, int col) const;

private:
    ParsedFormula() = default;

    QString m_text;
    mutable std::once_flag m_adjusterMade;
    mutable std::optional<FormulaAdjuster> m_adjuster; // the text tokenized once, for textAt
    FormulaNodePtr m_tree;
    FormulaError m_error;
    int m_row = 0;
    int m_col = 0;
    bool m_volatile = false;
};

using ParsedFormulaPtr = std::shared_ptr<const ParsedFormula>;
