#include "editor/ValueCommands.h"

#include "editor/CellEditStep.h"
#include "editor/CellWriter.h"
#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorLog.h"
#include "editor/EditorState.h"
#include "editor/EditorUndo.h"
#include "editor/EntryValidation.h"
#include "editor/SheetProtection.h"
#include "editor/SheetSwitch.h"
#include "editor/TypedText.h"
#include "formula/FormulaParser.h"
#include "model/ArrayRanges.h"

#include <QRect>
#include <QSet>
#include <algorithm>

namespace {

// The cell content a committed text gives; the computed text of a formula is
// left for the recalculation.
Cell contentOf(const QString& text, const QLocale& locale, bool formulas) {
    Cell cell;
    if (text.startsWith(u'=')) {
        // "=" with nothing after it is no formula: it stays the text typed,
        // rather than an empty formula no file can hold.
        if (formulas && !QStringView(text).mid(1).trimmed().isEmpty()) {
            cell.setFormula(text.mid(1));
        } else {
            cell.setText(text);
            cell.setResult(cell.content());
        }
        return cell;
    }
    cell.setValue(TypedText::storedValue(text, locale));
    cell.setResult(cell.content());
    return cell;
}

// Whether two values show the same text, typed where the kinds decide (an
// empty text, two numbers as typed); `texts` compares the texts otherwise.
template <typename Texts> bool sameText(const CellValue& a, const CellValue& b, Texts&& texts) {
    if (a.hasEmptyText() || b.hasEmptyText())
        return a.hasEmptyText() == b.hasEmptyText();
    // Distinct numbers have distinct texts; zero may show its sign.
    if (a.isNumber() && b.isNumber() && a.typedText().isEmpty() && b.typedText().isEmpty() && a.numberValue() != 0)
        return a.numberValue() == b.numberValue();
    return texts();
}

// The same raw text, formula and shown text.
bool sameContent(const Cell& a, const Cell& b) {
    if (a.hasFormula() || b.hasFormula())
        return a.formulaOpt() == b.formulaOpt() && a.value() == b.value() && a.displayValue() == b.displayValue();
    return sameText(a.content(), b.content(), [&] { return a.value() == b.value(); }) &&
           sameText(a.shownValue(), b.shownValue(), [&] { return a.displayValue() == b.displayValue(); });
}

bool inGridLimits(const CellAddress& a) {
    return a.row >= 0 && a.col >= 0 && a.row < kMaxRows && a.col < kMaxColumns;
}

} // namespace

ValueCommands::ValueCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context), m_access(*context) {}

void ValueCommands::setCellValue(const CellAddress& cell, const QString& text) {
    commit({{cell, text}}, QStringLiteral("Typing"), 0);
}

bool ValueCommands::enterValues(const QList<CellText>& texts, const QString& actionName) {
    if (!acceptsEntries(texts))
        return false;
    return commit(texts, actionName, 0);
}

bool ValueCommands::acceptsEntries(const QList<CellText>& texts) {
    EditorContext& ctx = *m_context;
    if (!m_access.hasActiveSheet())
        return false;
    QList<std::pair<CellAddress, QString>> entries;
    entries.reserve(texts.size());
    for (const CellText& t : texts)
        entries.append({t.at, t.text});
    return keeps(EntryValidation::check(ctx.binding.document(), m_access.activeSheetIndex(), entries, ctx.locale));
}

bool ValueCommands::keeps(const QList<EntryValidation::Violation>& violations) {
    if (violations.isEmpty())
        return true;
    const auto& answer = m_context->state.answerInvalidEntries;
    const bool stop = violations.first().style == ValidationErrorStyle::Stop;
    const bool kept = answer ? answer(violations) : !stop;
    if (stop || !kept) {
        qCDebug(lcEditor) << "entry refused by the validation rule of" << violations.first().cell.label();
        return false;
    }
    return true;
}

bool ValueCommands::acceptsFormulaResult(const CellAddress& cell, const QString& text) {
    EditorContext& ctx = *m_context;
    const int index = m_access.activeSheetIndex();
    const LumeraDocument& doc = ctx.binding.document();
    const DataValidationRule* rule = EntryValidation::ruleAt(doc, index, cell);
    if (!rule || rule->validationType.kind == ValidationType::Kind::Any ||
        rule->validationType.kind == ValidationType::Kind::Custom || !m_access.cellExists(cell.row, cell.col))
        return true;
    // The formula is tried in its cell and taken out again within one change
    // that is no edit: what it computes is known before anything is kept.
    QList<CellChange> trial{{cell, doc.sheets[index].cellAt(cell.row, cell.col), contentOf(text, ctx.locale, true)}};
    const int changeCount = doc.changeCount;
    QString result;
    DocumentChange change = DocumentChange::workbook();
    change.notEdited();
    {
        auto action = ctx.state.action();
        ctx.binding.modify(
            [&](LumeraDocument& d) {
                CellWriter::write(ctx, d, index, CellFields::content(), trial, CellWriter::Side::After);
                result = d.sheets[index].cellAt(cell.row, cell.col).computedValue();
                CellWriter::write(ctx, d, index, CellFields::content(), trial, CellWriter::Side::Before);
                d.changeCount = changeCount;
            },
            change);
    }
    // A result is written the way numbers are stored, whatever the user's locale.
    return keeps(EntryValidation::check(doc, index, {{cell, result}}, QLocale::c()));
}

bool ValueCommands::showEditedSheet() {
    EditorState& state = m_context->state;
    const QUuid sheetId = state.editing.editingSheetId();
    if (sheetId.isNull())
        return true;
    const QList<Sheet>& sheets = m_context->binding.document().sheets;
    const auto it = std::find_if(sheets.begin(), sheets.end(), [&](const Sheet& s) { return s.id == sheetId; });
    if (it == sheets.end())
        return false;
    SheetSwitch::show(*m_context, int(it - sheets.begin()));
    return true;
}

bool ValueCommands::commitEdit(const CellAddress& cell, const QString& typed) {
    if (!showEditedSheet()) {
        qCDebug(lcEditor) << "commit dropped: the sheet of the edit is gone";
        return true;
    }
    // A typed formula whose calls are left open is closed, as Return after
    // pointing at the last argument means it.
    const QString text = typed.startsWith(u'=') ? typed + FormulaParser::missingParentheses(typed) : typed;
    if (!acceptsEntries({{cell, text}}))
        return false;
    // A typed formula is held to the rule by what it computes now; what it
    // computes later is not checked.
    if (text.startsWith(u'=') && !acceptsFormulaResult(cell, text))
        return false;
    // The Edit menu names what Ctrl+Z takes back: "Undo Typing". Typed into
    // part of an array, the entry stays open, as the window says why.
    return commit({{cell, text}}, QStringLiteral("Typing"), 0);
}

void ValueCommands::cancelEdit() {
    EditorState& state = m_context->state;
    auto action = state.action();
    showEditedSheet();
    state.editing.editingCell = std::nullopt;
}

bool ValueCommands::endEntry() {
    EditorState& state = m_context->state;
    const OptionalAddress cell = state.editing.editingCell();
    if (!cell)
        return true;
    auto action = state.action();
    if (!commitEdit(*cell, state.editing.formulaBarText()))
        return false;
    state.editing.editingCell = std::nullopt;
    return true;
}

void ValueCommands::setCellChoice(const CellAddress& cell, const QString& text) {
    commit({{cell, text}}, QStringLiteral("Choose from List"), 0, false);
}

void ValueCommands::setCellValues(const QList<CellText>& texts, const QString& actionName) {
    commit(texts, actionName, 0);
}

void ValueCommands::clearContents() {
    const std::optional<SelectionRange> range = m_access.selectionRange();
    if (!range || !m_access.hasActiveSheet()) {
        QList<CellText> texts;
        const bool counted = m_access.forEachSelectedCell([&](int row, int col) {
            texts.append(CellText{{col, row}, {}});
        });
        commit(texts, QStringLiteral("Delete"), counted ? 1 : 0);
        return;
    }
    // A block: the cells of it inside the grid, refused as a whole when one
    // is locked, and only those that hold something change.
    EditorContext& ctx = *m_context;
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];
    const QRect block = QRect(QPoint(range->minCol, range->minRow), QPoint(range->maxCol, range->maxRow))
                            .intersected(QRect(0, 0, sheet.columnCount(), sheet.rowCount()));
    if (!SheetProtection::allows(sheet, ProtectedAction::EditContents, block)) {
        qCDebug(lcEditor) << "clear refused: a locked cell on a protected sheet";
        SheetProtection::refused(*m_context, ProtectedAction::EditContents);
        return;
    }
    // The changes share the one empty content; what the cells held moves
    // into the undo step when they are written.
    const Cell content = contentOf(QString(), ctx.locale, true);
    const std::optional<RowFilter::Active> filter = m_access.activeRowFilter();
    // An array is cleared whole or not at all; what the filter hides stays.
    if (ArrayRanges::mayMeet(sheet, block)) {
        if (const std::optional<QRect> cut =
                ArrayRanges::cutBy(sheet, filter ? filter->shownBands(block) : QList<QRect>{block})) {
            refuseArrayPart(*cut);
            return;
        }
    }
    // Only stored cells can hold content: the pass costs what the block
    // holds, not its area (a whole sheet reaching the grid's last cell).
    QList<CellChange> changes;
    sheet.forEachStoredCellIn(block.top(), block.left(), block.bottom(), block.right(),
                              [&](int r, int c, const Cell& cell) {
                                  if (sameContent(content, cell) || (filter && filter->hides(r)))
                                      return; // what the filter hides is not cleared
                                  changes.append({{c, r}, Cell(), Cell()});
                              });
    apply(index, 0, 0, std::move(changes), QStringLiteral("Delete"), 1, content);
}

void ValueCommands::refuseArrayPart(const QRect& range) {
    qCDebug(lcEditor) << "refused: the command would change part of an array";
    auto action = m_context->state.action();
    m_context->state.dialogs.commandRefusal = ArrayRanges::partMessage(range);
}

bool ValueCommands::commit(const QList<CellText>& texts, const QString& actionName, int passes, bool formulas) {
    EditorContext& ctx = *m_context;
    if (!m_access.hasActiveSheet()) {
        qCDebug(lcEditor) << "commit: sheet index out of range";
        return true;
    }
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];

    // Refused as a whole, before anything changes (the grid's size included).
    QList<CellText> accepted;
    accepted.reserve(texts.size());
    int rows = 0, cols = 0;
    for (const CellText& t : texts) {
        if (!inGridLimits(t.at))
            continue;
        if (!SheetProtection::allows(sheet, ProtectedAction::EditContents, QRect(t.at.col, t.at.row, 1, 1))) {
            qCDebug(lcEditor) << "commit refused: locked cell" << t.at.label() << "on a protected sheet";
            SheetProtection::refused(*m_context, ProtectedAction::EditContents);
            return true;
        }
        accepted.append(t);
        rows = qMax(rows, t.at.row + 1);
        cols = qMax(cols, t.at.col + 1);
    }
    // An array changes whole: texts written into part of one are refused,
    // but for a formula given to its first cell alone, which the array then
    // computes over its range, as it is the formula of the whole array. Only
    // texts an array may meet lead to the search.
    QSet<CellAddress> arrayFormulas;
    QRect touched;
    for (const CellText& t : std::as_const(accepted))
        touched |= QRect(t.at.col, t.at.row, 1, 1);
    const bool meetsArrays = ArrayRanges::mayMeet(sheet, touched);
    if (meetsArrays) {
        QSet<CellAddress> written; // each cell once: the areas must lie apart
        QList<QRect> areas;
        for (const CellText& t : std::as_const(accepted)) {
            if (written.contains(t.at))
                continue;
            written.insert(t.at);
            const QRect range = ArrayRanges::rangeOf(sheet.cellAt(t.at.row, t.at.col), t.at.row, t.at.col);
            if (range.width() * range.height() > 1 && formulas && t.text.size() > 1 && t.text.startsWith(u'=') &&
                std::none_of(accepted.cbegin(), accepted.cend(), [&](const CellText& other) {
                    return other.at != t.at && range.contains(other.at.col, other.at.row);
                })) {
                arrayFormulas.insert(t.at);
                continue;
            }
            areas.append(QRect(t.at.col, t.at.row, 1, 1));
        }
        if (const std::optional<QRect> cut = ArrayRanges::cutBy(sheet, areas)) {
            refuseArrayPart(*cut);
            return false;
        }
    }
    // Plain values committed over the same content change nothing; a formula
    // is always evaluated again. Redo writes the committed content and
    // recalculates, so results need not be kept.
    QList<CellChange> changes;
    changes.reserve(accepted.size());
    const QString* lastText = nullptr;
    Cell content;
    for (const CellText& t : accepted) {
        // Many cells often take one text (clearing, filling).
        if (!lastText || *lastText != t.text) {
            content = contentOf(t.text, ctx.locale, formulas);
            lastText = &t.text;
        }
        const Cell& current = sheet.cellAt(t.at.row, t.at.col);
        if (!content.hasFormula() && sameContent(content, current))
            continue;
        if (arrayFormulas.contains(t.at)) {
            Cell array = content;
            array.setArrayRange(current.arrayRows(), current.arrayColumns());
            changes.append({t.at, current, std::move(array)});
            continue;
        }
        changes.append({t.at, current, content});
    }
    apply(index, rows, cols, std::move(changes), actionName, passes);
    return true;
}

void ValueCommands::apply(int index, int rows, int cols, QList<CellChange> changes, const QString& actionName,
                          int passes, const std::optional<Cell>& sharedAfter) {
    EditorContext& ctx = *m_context;
    if (changes.isEmpty() && passes == 0)
        return;

    auto action = ctx.state.action();
    ctx.binding.modify(
        [&](LumeraDocument& doc) {
            doc.ensureGridSize(index, rows, cols);
            if (sharedAfter)
                CellWriter::moveIn(ctx, doc, index, changes, *sharedAfter);
            else
                CellWriter::write(ctx, doc, index, CellFields::content(), changes, CellWriter::Side::After);
            doc.changeCount += int(changes.size()) + passes;
        },
        DocumentChange::workbook()); // dependents may stand on any sheet
    if (lcEditor().isDebugEnabled()) {
        for (const CellChange& c : std::as_const(changes))
            qCDebug(lcEditor) << "committed" << c.at.label() << "on sheet" << index;
    }
    if (ctx.undo && !changes.isEmpty())
        ctx.undo->push(std::make_unique<CellEditStep>(m_context, ctx.binding.document().sheets[index].id,
                                                      actionName, CellFields::content(), std::move(changes),
                                                      sharedAfter));
}

void ValueCommands::recalculateCell(const CellAddress& cell) {
    if (!m_access.hasActiveSheet() || !inGridLimits(cell))
        return;
    EditorContext& ctx = *m_context;
    const int index = m_access.activeSheetIndex();
    auto action = ctx.state.action();
    ctx.binding.modify(
        [&](LumeraDocument& doc) { ctx.calculators.recalculate(doc, index, {CellRef{cell.col, cell.row, {}}}); },
        DocumentChange::workbook());
}

void ValueCommands::recalculateAllFormulas(bool asEdit) {
    if (!m_access.hasActiveSheet())
        return;
    EditorContext& ctx = *m_context;
    DocumentChange change = DocumentChange::workbook();
    if (!asEdit)
        change.notEdited();
    auto action = ctx.state.action();
    // Every sheet, in the order their references ask for, so results that
    // read other sheets are right too.
    ctx.binding.modify([&](LumeraDocument& doc) { ctx.calculators.recalculateAll(doc); }, change);
}

