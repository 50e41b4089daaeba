/*
 * Turns formula text into a shared form and answers questions about it for cells other than its
 * anchor. Parsing fills either the tree or the error, and walks over the tree set three flags that
 * later calls simply read. The text for another cell comes from tokens of the anchor's text,
 * shifted by the distance between the two cells, not from the tree.
 */
#include "formula/ParsedFormula.h"

#include "formula/functions/BuiltinFunction.h"
#include "formula/FormulaParser.h"

namespace {

// Whether any node of the tree satisfies `test`.
template <typename F> bool anyNode(const FormulaNode& node, F&& test) {
    if (test(node))
        return true;
    switch (node.kind()) {
    case FormulaNode::Kind::UnaryOp:
    case FormulaNode::Kind::Percent:
        return anyNode(node.operand(), test);
    case FormulaNode::Kind::BinaryOp:
        return anyNode(node.left(), test) || anyNode(node.right(), test);
    case FormulaNode::Kind::FunctionCall:
    case FormulaNode::Kind::RangeBetween:
    case FormulaNode::Kind::Union:
    case FormulaNode::Kind::Intersection:
    case FormulaNode::Kind::Chain:
        for (const FormulaNode& arg : node.args()) {
            if (anyNode(arg, test))
                return true;
        }
        return false;
    // The other kinds count as leaves, so a node kind with children has to be listed above or the
    // flags would miss what lies inside it.
    default:
        return false;
    }
}

bool callsVolatile(const FormulaNode& node) {
    return anyNode(node, [](const FormulaNode& n) {
        // function() is null for names and for functions the engine lacks, so it is tested before
        // isVolatile is read.
        return n.kind() == FormulaNode::Kind::FunctionCall && n.function() && n.function()->isVolatile;
    });
}

bool namesPlace(const FormulaNode& node) {
    return anyNode(node, [](const FormulaNode& n) {
        if (n.kind() != FormulaNode::Kind::FunctionCall)
            return false;
        // A name, or a function this engine lacks, stands for whatever it names.
        if (!n.function())
            return true;
        return n.name() == u"ROW" || n.name() == u"COLUMN";
    });
}

} // namespace

ParsedFormulaPtr ParsedFormula::parse(const QString& text, int row, int col) {
    auto* form = new ParsedFormula;
    // The counted reference holds the form from here on; the raw pointer stays only to fill the
    // fields, as the reference gives const access.
    const ParsedFormulaPtr ref(form);
    form->m_text = text;
    form->m_row = row;
    form->m_col = col;
    ParseResult parsed = FormulaParser::parseFormula(text);
    if (parsed.ok()) {
        form->m_tree = parsed.tree();
        form->m_volatile = callsVolatile(*form->m_tree);
        form->m_computesReference = computesReference(*form->m_tree);
        form->m_readsPlace = namesPlace(*form->m_tree);
    } else {
        // The tree stays null, which is what ok() tests, and the three flags stay false.
        form->m_error = parsed.error();
    }
    return ref;
}

ParsedFormulaPtr ParsedFormula::anchoredAt(int row, int col) const {
    auto* form = new ParsedFormula;
    const ParsedFormulaPtr ref(form);
    form->m_text = m_text;
    form->m_row = row;
    form->m_col = col;
    form->m_tree = m_tree;
    form->m_error = m_error;
    // The flags depend on the tree alone, so they hold at the new anchor too. The adjuster is not
    // carried over: the new form makes its own when first asked.
    form->m_volatile = m_volatile;
    form->m_computesReference = m_computesReference;
    form->m_readsPlace = m_readsPlace;
    return ref;
}

bool ParsedFormula::computesReference(const FormulaNode& tree) {
    return anyNode(tree, [](const FormulaNode& n) {
        return n.kind() == FormulaNode::Kind::FunctionCall && n.function() && n.function()->computesReference;
    });
}

bool ParsedFormula::callsMissingFunction() const {
    return m_tree && anyNode(*m_tree, [](const FormulaNode& n) {
               return n.kind() == FormulaNode::Kind::FunctionCall && !n.function() && !n.isBareName();
           });
}

QString ParsedFormula::textAt(int row, int col) const {
    if (row == m_row && col == m_col)
        return m_text;
    // With the anchor at row 2, column 1, the cell at row 5, column 1 gets the text moved 3 rows
    // down and 0 columns across.
    return adjuster().shifted(row - m_row, col - m_col);
}

bool ParsedFormula::hasTextAt(const QString& text, int row, int col) const {
    if (row == m_row && col == m_col)
        return text == m_text;
    return adjuster().shiftedEquals(row - m_row, col - m_col, text);
}

bool ParsedFormula::referencesStayOnSheetAt(int row, int col) const {
    return adjuster().shiftKeepsReferences(row - m_row, col - m_col);
}

// Threads sharing the form may call this together: call_once lets one build the adjuster while the
// others wait.
const FormulaAdjuster& ParsedFormula::adjuster() const {
    // Made on first use: a form read only at its anchor never needs it.
    std::call_once(m_adjusterMade, [this] { m_adjuster = std::make_unique<const FormulaAdjuster>(m_text); });
    return *m_adjuster;
}
