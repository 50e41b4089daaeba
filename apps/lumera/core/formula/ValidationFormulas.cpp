/*
 * Finds the formulas in a validation rule, rewrites them in place and evaluates them at a cell.
 * Rewriting and listing both use listSource to tell a list's source from literal items, so they
 * agree on what counts as a formula. Evaluation runs in a fixed order: at shifts the text from the
 * anchor to the cell, the result is parsed, and an evaluator reads it through the calculator the
 * Reader keeps. The anchor passed in must be the cell the references were written from, or they
 * shift by the wrong distance.
 */
#include "formula/ValidationFormulas.h"

#include "formula/FormulaAdjuster.h"
#include "formula/FormulaEvaluator.h"
#include "formula/ParsedFormula.h"
#include "formula/SheetCalculator.h"
#include "model/LumeraDocument.h"

#include <QRegularExpression>

namespace ValidationFormulas {

namespace {

// A calculator that only reads formulas against cells that stay as they are
// while it is kept: every range of a sheet it knows is stable, so what
// functions derive from one (a whole column's values, a criteria index)
// serves the next formula too.
class ReadingCalculator final : public SheetCalculator {
public:
    using SheetCalculator::SheetCalculator;
    bool isStable(const CellRange& range) const override { return storedRows(range.sheet()).has_value(); }
};

} // namespace

std::optional<QString> listSource(const ValidationType& type) {
    // Two or more items are literal choices, so only a lone item is tested as a source.
    if (type.kind != ValidationType::Kind::List || type.listValues.size() != 1)
        return std::nullopt;
    const QString& item = type.listValues.front();
    if (item.startsWith(u'='))
        return item;
    // Files keep a range source without "=": a reference, on a sheet or not.
    static const QRegularExpression ref(QStringLiteral(
        R"(^(('([^']|'')+'|[^'!:\s,"]+)!)?\$?[A-Za-z]{1,3}\$?[0-9]+(:\$?[A-Za-z]{1,3}\$?[0-9]+)?$)"));
    // The pattern needs column letters followed by row digits, so "$A$1:$A$5" is a source while a
    // lone "Yes" stays a literal item.
    if (ref.match(item).hasMatch())
        return item;
    return std::nullopt;
}

QStringList of(const DataValidationRule& rule) {
    const ValidationType& type = rule.validationType;
    QStringList out;
    if (type.kind == ValidationType::Kind::Custom && !type.formula.isEmpty())
        out.append(type.formula);
    else if (const std::optional<QString> source = listSource(type))
        out.append(*source);
    // Bounds are collected whatever the rule's kind, after the custom formula or list source.
    for (const QString* bound : {&type.minFormula, &type.maxFormula})
        if (!bound->isEmpty())
            out.append(*bound);
    return out;
}

bool rewrite(DataValidationRule& rule, const Rewrite& rewrite) {
    ValidationType& type = rule.validationType;
    bool changed = false;
    const auto rewritten = [&](QString& formula) {
        if (formula.isEmpty())
            return;
        // An empty optional leaves the formula as it was and does not count as a change.
        if (std::optional<QString> out = rewrite(formula)) {
            formula = std::move(*out);
            changed = true;
        }
    };
    if (type.kind == ValidationType::Kind::Custom) {
        rewritten(type.formula);
    } else if (const std::optional<QString> source = listSource(type)) {
        if (std::optional<QString> out = rewrite(*source)) {
            type.listValues = QStringList{std::move(*out)};
            // A source that no longer reads as a plain reference ("Lists!#REF!")
            // stays a formula, never a literal item.
            if (!listSource(type))
                type.listValues.front().prepend(u'=');
            changed = true;
        }
    }
    rewritten(type.minFormula);
    rewritten(type.maxFormula);
    return changed;
}

QString at(const QString& formula, int anchorRow, int anchorCol, int row, int col) {
    const QString text = formula.startsWith(u'=') ? formula.mid(1) : formula;
    if (row == anchorRow && col == anchorCol)
        return text;
    // The shift is target minus anchor: written from row 2 and read at row 5, the formula moves 3
    // rows down.
    return FormulaAdjuster(text).shifted(row - anchorRow, col - anchorCol);
}

void writeFrom(DataValidationRule& rule, int fromRow, int fromCol) {
    // The corners may be stored in either order, so the smaller row and column give the top-left
    // cell.
    const int row = std::min(rule.startRow, rule.endRow), col = std::min(rule.startCol, rule.endCol);
    if (row == fromRow && col == fromCol)
        return;
    rewrite(rule, [&](const QString& f) -> std::optional<QString> {
        const QString text = at(f, fromRow, fromCol, row, col);
        // The shifted text comes back without "=", so it is put back where the formula had one,
        // keeping the stored form.
        return f.startsWith(u'=') ? u'=' + text : text;
    });
}

Value valueAt(const LumeraDocument& document, int sheetIndex, const QString& formula, int anchorRow,
              int anchorCol, int row, int col, bool elementWise) {
    // This Reader lives for one call, so nothing its calculator derives serves the next one.
    return Reader(document, sheetIndex).valueAt(formula, anchorRow, anchorCol, row, col, elementWise);
}

Reader::Reader(const LumeraDocument& document, int sheetIndex) : m_sheetIndex(sheetIndex) {
    // An index outside the workbook leaves m_cells null, which valueAt answers with an invalid
    // reference error.
    if (sheetIndex < 0 || sheetIndex >= document.sheets.size())
        return;
    const Sheet& sheet = document.sheets[sheetIndex];
    m_cells = std::make_unique<ReadingCalculator>(sheet);
    m_cells->setWorkbook(document.sheets, sheet.name, document.namedRanges);
    m_cells->setExternalBooks(document.externalBooks);
    m_cells->setDate1904(document.date1904);
}

// Defined here because unique_ptr needs the complete SheetCalculator to delete it, and the header
// only declares that class.
Reader::~Reader() = default;

Value Reader::valueAt(const QString& formula, int anchorRow, int anchorCol, int row, int col, bool elementWise) {
    Value out;
    const QString text = at(formula, anchorRow, anchorCol, row, col);
    // Set before the early returns, so a failed reading still reports its formula.
    out.written = u'=' + text;
    if (!m_cells) {
        out.value = FormulaValue::error(FormulaError(FormulaError::InvalidReference));
        return out;
    }
    const ParsedFormulaPtr form = ParsedFormula::parse(text, row, col);
    if (!form->ok()) {
        out.problem = form->error().description();
        return out;
    }
    FormulaEvaluator evaluator(*m_cells, FormulaEvaluator::Site{CellRef{col, row, {}}, 0, 0});
    evaluator.setElementWise(elementWise);
    out.value = evaluator.evaluateFormula(form->tree());
    return out;
}

} // namespace ValidationFormulas
