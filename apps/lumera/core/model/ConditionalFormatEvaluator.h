#pragma once

#include "model/ConditionalStyle.h"
#include "model/Sheet.h"
#include "model/SheetRecords.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// Decides which conditional formatting applies to the cells of one sheet. The
// rules are tested in the order they were added; the fields set by matching
// rules merge so that for each field the last rule setting it wins.
//
// Build one per sheet revision and ask it for every cell drawn: it keeps a
// shared copy of the sheet's cells and rules (later edits do not reach it), and
// the figures a rule needs from its whole range (ranking, mean, smallest and
// largest number, repeated texts) are worked out once per rule, on first use.
// A long text shared by many cells is tested once per rule.
// Not for use from several threads at once.
class ConditionalFormatEvaluator {
public:
    // Evaluates `rules` over the cells of `cells` (its own rules are not used).
    ConditionalFormatEvaluator(QList<ConditionalFormatRule> rules, const Sheet& cells);
    explicit ConditionalFormatEvaluator(const Sheet& sheet);
    ~ConditionalFormatEvaluator();
    ConditionalFormatEvaluator(const ConditionalFormatEvaluator&) = delete;
    ConditionalFormatEvaluator& operator=(const ConditionalFormatEvaluator&) = delete;

    // The style of the cell at zero-based (col, row); none when no rule covering
    // it matches. A matching rule that sets nothing gives a style with no fields.
    std::optional<ConditionalStyle> evaluate(int col, int row) const;

    // True while `sheet` still holds the cells and rules this evaluator was built on.
    bool isCurrentFor(const Sheet& sheet) const;

    // One-off evaluation of a single cell (builds the figures it needs each call).
    static std::optional<ConditionalStyle> evaluate(const QList<ConditionalFormatRule>& rules, int col,
                                                    int row, const Sheet& cells);

    // Channel by channel low + (high - low) * fraction, truncated and clamped to
    // 0..255, as six upper-case hexadecimal digits. Colours are 0xRRGGBB.
    static QString blendColors(quint32 low, quint32 high, double fraction);

    struct RuleFigures;
    struct LongText;

private:
    const RuleFigures& figuresFor(qsizetype ruleIndex) const;

    QList<ConditionalFormatRule> m_rules;
    Sheet m_cells; // a shared copy: only its cells are read
    mutable std::vector<std::unique_ptr<RuleFigures>> m_figures;
    // Outcomes on long texts, by the address of the text's characters.
    mutable QHash<const QChar*, LongText> m_longTexts;
};
