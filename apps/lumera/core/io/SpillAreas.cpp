#include "io/SpillAreas.h"

#include "formula/ArrayFormulas.h"
#include "formula/ArraySpills.h"
#include "formula/FormulaError.h"
#include "formula/FormulaAdjuster.h"
#include "formula/FormulaEvaluator.h"
#include "formula/FormulaTokenizer.h"
#include "formula/ParsedFormula.h"
#include "formula/SheetCalculator.h"
#include "model/LumeraDocument.h"

#include <algorithm>
#include <vector>

SpillAreas::SpillAreas(const QList<Sheet>& sheets, qsizetype index, const QList<NamedRange>& names)
    : m_sheets(sheets), m_index(index), m_names(names) {}

SpillAreas::~SpillAreas() = default;

namespace {

bool isSpilled(const Sheet& sheet, int row, int col) {
    const Cell& cell = sheet.cellAt(row, col);
    return cell.isSpillResult() && !cell.hasFormula();
}

// The flagged cells to the right of and below a formula, as far as they reach.
SpillAreas::Area flaggedFrom(const Sheet& sheet, int row, int col) {
    SpillAreas::Area area;
    while (col + area.columns < sheet.columnCount() && isSpilled(sheet, row, col + area.columns))
        ++area.columns;
    while (row + area.rows < sheet.rowCount() && isSpilled(sheet, row + area.rows, col))
        ++area.rows;
    return area;
}

// The references of a tree in the order the formula's text writes them: its
// cells, ranges, ranges of sheets and names.
void referenceNodes(const FormulaNode& node, std::vector<const FormulaNode*>& out) {
    switch (node.kind()) {
    case FormulaNode::Kind::CellRef:
    case FormulaNode::Kind::Range:
    case FormulaNode::Kind::SheetSpan:
        out.push_back(&node);
        return;
    default:
        break;
    }
    if (node.kind() == FormulaNode::Kind::FunctionCall && node.isBareName()) {
        out.push_back(&node);
        return;
    }
    for (const FormulaNode& child : node.args())
        referenceNodes(child, out);
}

// The spans of `formula` the parser reads as those references, in order: a
// reference, with its second corner when they make a range, or a name. A
// deleted reference reads as an error, no reference.
QList<std::pair<qsizetype, qsizetype>> referenceSpans(QStringView formula) {
    const QList<Token> tokens = FormulaTokenizer(formula).tokenize();
    QList<std::pair<qsizetype, qsizetype>> spans;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.kind == Token::Kind::FunctionName) {
            if (t.end >= formula.size() || formula[t.end] != u'(')
                spans.append({t.begin, t.end});
            continue;
        }
        if (!t.isReference() && t.kind != Token::Kind::RefError)
            continue;
        qsizetype end = t.end;
        bool deleted = t.kind == Token::Kind::RefError;
        if (i + 2 < tokens.size() && tokens[i + 1].kind == Token::Kind::Colon &&
            (tokens[i + 2].isReference() || tokens[i + 2].kind == Token::Kind::RefError)) {
            deleted = deleted || tokens[i + 2].kind == Token::Kind::RefError;
            end = tokens[i + 2].end;
            i += 2;
        }
        if (!deleted)
            spans.append({t.begin, end});
    }
    return spans;
}

// `formula` with each intersected range written as its intersection with the
// row (a column), the column (a row) or the cell (a block) of the formula at
// (row, col); a null text when nothing was intersected. None when a range was
// intersected that the text does not write (one a name's expression,
// INDIRECT or a LET binding gave) or the text does not bear the tree's
// references out: no text makes other programs intersect it.
std::optional<QString> withIntersections(const QString& formula, const FormulaNode& tree,
                                         const std::vector<FormulaEvaluator::Intersected>& intersected, int row,
                                         int col) {
    if (intersected.empty())
        return QString();
    std::vector<const FormulaNode*> nodes;
    referenceNodes(tree, nodes);
    const QList<std::pair<qsizetype, qsizetype>> spans = referenceSpans(formula);
    if (qsizetype(nodes.size()) != spans.size())
        return std::nullopt;
    for (const FormulaEvaluator::Intersected& i : intersected)
        if (std::find(nodes.cbegin(), nodes.cend(), i.node) == nodes.cend())
            return std::nullopt;
    QString out;
    qsizetype copied = 0;
    for (size_t k = 0; k < nodes.size(); ++k) {
        const auto found = std::find_if(intersected.cbegin(), intersected.cend(),
                                        [&](const auto& i) { return i.node == nodes[k]; });
        if (found == intersected.cend())
            continue;
        const CellRange& r = found->range;
        const QString sheet = r.sheet().isEmpty() ? QString() : FormulaAdjuster::quotedSheetName(r.sheet()) + u'!';
        const QString rowLine = QStringLiteral("$%1:$%1").arg(row + 1);
        const QString columnLine = QStringLiteral("$%1:$%1").arg(LumeraDocument::columnLetter(col));
        const QString line = r.columnCount() == 1 ? rowLine
                             : r.rowCount() == 1  ? columnLine
                                                  : u'$' + LumeraDocument::columnLetter(col) + u'$' +
                                                       QString::number(row + 1);
        const auto [begin, end] = spans[qsizetype(k)];
        out += QStringView(formula).mid(copied, begin - copied);
        out += u'(' + formula.mid(begin, end - begin) + u' ' + sheet + line + u')';
        copied = end;
    }
    out += QStringView(formula).mid(copied);
    return out;
}

} // namespace

SpillAreas::Area SpillAreas::at(int row, int col) const {
    const Sheet& sheet = m_sheets[m_index];
    const Cell& origin = sheet.cellAt(row, col);
    if (!origin.hasFormula() || origin.isSpillResult())
        return {};
    // An array formula covers the range it keeps, whatever it shows.
    if (origin.isArrayFormula()) {
        if (!m_arrayFormulas) {
            m_arrayFormulas = std::make_unique<ArrayFormulas>();
            m_arrayFormulas->readAll(sheet);
        }
        const auto [rows, columns] = m_arrayFormulas->shapeAt(DependencyGraph::key(col, row));
        return Area{int(rows), int(columns), {}};
    }
    if (!isSpilled(sheet, row, col + 1) && !isSpilled(sheet, row + 1, col))
        return {};
    // A formula blocked from spilling shows #SPILL!; the flagged cells beside
    // it belong to another array, unless its own array holds that error first
    // (SORT of a column holding one) and every flagged cell its element.
    const auto error = FormulaError::fromDisplayText(origin.computedValue());
    const bool showsSpillError = error && error->kind() == FormulaError::Spill;

    if (!m_resolver) {
        m_resolver = std::make_unique<SheetCalculator>(sheet);
        m_resolver->setWorkbook(m_sheets, sheet.name, m_names);
    }
    ParsedFormulaPtr form = ParsedFormulaPtr::of(origin.sharedFormulaRef());
    if (!form)
        form = ParsedFormula::parse(origin.formula(), row, col);
    if (!form->ok())
        return {};
    FormulaEvaluator evaluator(*m_resolver, FormulaEvaluator::Site{CellRef{col, row, {}}, row - form->anchorRow(),
                                                                   col - form->anchorCol()});
    std::vector<FormulaEvaluator::Intersected> intersected;
    evaluator.noteIntersections(&intersected);
    const FormulaValue result = evaluator.evaluateFormula(form->tree());
    if (!result.isArray() && showsSpillError)
        return {};
    if (!result.isArray()) {
        // A single value as the cell shows it, or one only this program's own
        // calculation gives (a cycle's error, a volatile draw, neither given
        // again here): the flagged cells beside it are another array's. A
        // value the cell does not show (an array another program calculated,
        // which this one cannot): the array as read.
        const bool ownValue = (error && error->kind() == FormulaError::CircularReference) || form->isVolatile();
        if (ownValue || ArraySpills::shown(result) == origin.result())
            return {};
        return flaggedFrom(sheet, row, col);
    }
    const FormulaArray& array = result.arrayValue();
    if (array.isEmpty())
        return {};
    Area area;
    area.rows = int(std::min<qsizetype>(array.rowCount(), sheet.rowCount() - row));
    area.columns = int(std::min<qsizetype>(array.columnCount(), sheet.columnCount() - col));
    // Every other cell of the array must be one of its spilled results.
    for (int r = 0; r < area.rows; ++r)
        for (int c = 0; c < area.columns; ++c)
            if ((r || c) && !isSpilled(sheet, row + r, col + c))
                return {};
    if (showsSpillError) {
        for (int r = 0; r < area.rows; ++r)
            for (int c = 0; c < area.columns; ++c)
                if (ArraySpills::shown(array.at(r, c)) != sheet.cellAt(row + r, col + c).result())
                    return {};
    }
    if (area.spills()) {
        const std::optional<QString> written = withIntersections(origin.formula(), form->tree(), intersected, row, col);
        if (written)
            area.formula = *written;
        else
            area.valuesOnly = true;
    }
    return area;
}
