#include "editor/DataToolCommands.h"

#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorLog.h"
#include "editor/EditorState.h"
#include "editor/EditorUndo.h"
#include "editor/SheetCellsStep.h"
#include "editor/SheetListStep.h"
#include "editor/SheetProtection.h"
#include "tools/DataConsolidation.h"
#include "tools/DuplicateRows.h"
#include "tools/NamedRangeInput.h"
#include "tools/PivotTableBuilder.h"
#include "tools/ToolInput.h"

namespace {

QString protectedMessage() {
    return QStringLiteral("The sheet is protected: its locked cells cannot be changed.");
}

QString structureLockedMessage() {
    return QStringLiteral("The workbook's structure is protected: sheets cannot be added.");
}

} // namespace

DataToolCommands::DataToolCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context), m_access(*context) {}

std::optional<QString> DataToolCommands::selectionRangeText() const {
    const std::optional<SelectionRange> range = m_access.selectionRange();
    if (!range)
        return std::nullopt;
    return ToolInput::rangeText(QRect(QPoint(range->minCol, range->minRow), QPoint(range->maxCol, range->maxRow)));
}

// Name manager -------------------------------------------------------------

void DataToolCommands::nameManagerOnAppear() {
    DataToolState& tools = m_context->state.dataTools;
    auto action = m_context->state.action();
    tools.nmName = QString();
    tools.nmScope = QString();
    tools.nmMessage = QString();
    tools.nmRefersTo = selectionRangeText().value_or(QString());
}

bool DataToolCommands::saveNamedRange() {
    EditorContext& ctx = *m_context;
    DataToolState& tools = ctx.state.dataTools;
    auto action = ctx.state.action();
    const auto made =
        NamedRangeInput::make(ctx.binding.document(), tools.nmName(), tools.nmRefersTo(), tools.nmScope());
    if (!made) {
        tools.nmMessage = QStringLiteral("Enter a range of two cells, like A1:C10.");
        return false;
    }
    if (const QString* refusal = std::get_if<QString>(&*made)) {
        tools.nmMessage = *refusal;
        return false;
    }
    const NamedRange record = std::get<NamedRange>(*made);
    SheetListSnapshot before = SheetListSnapshot::of(ctx.binding.document(), m_access.activeSheetIndex());
    ctx.binding.modify([&](LumeraDocument& doc) {
        doc.namedRanges.append(record);
        ++doc.changeCount;
        // Formulas may use the name from now on.
        ctx.calculators.reset();
        ctx.calculators.recalculateAll(doc);
    });
    if (ctx.undo)
        ctx.undo->push(std::make_unique<SheetListStep>(
            m_context, QStringLiteral("Add Name"), std::move(before),
            SheetListSnapshot::of(ctx.binding.document(), m_access.activeSheetIndex())));
    tools.nmName = QString();
    tools.nmRefersTo = QString();
    tools.nmScope = QString();
    tools.nmMessage = QString();
    return true;
}

void DataToolCommands::deleteNamedRange(const QUuid& id) {
    EditorContext& ctx = *m_context;
    const QList<NamedRange>& names = ctx.binding.document().namedRanges;
    if (std::none_of(names.begin(), names.end(), [&](const NamedRange& n) { return n.id == id; }))
        return;
    auto action = ctx.state.action();
    SheetListSnapshot before = SheetListSnapshot::of(ctx.binding.document(), m_access.activeSheetIndex());
    ctx.binding.modify([&](LumeraDocument& doc) {
        doc.namedRanges.removeIf([&](const NamedRange& n) { return n.id == id; });
        ++doc.changeCount;
        ctx.calculators.reset();
        ctx.calculators.recalculateAll(doc);
    });
    if (ctx.undo)
        ctx.undo->push(std::make_unique<SheetListStep>(
            m_context, QStringLiteral("Delete Name"), std::move(before),
            SheetListSnapshot::of(ctx.binding.document(), m_access.activeSheetIndex())));
}

// Pivot table ---------------------------------------------------------------

void DataToolCommands::pivotTableOnAppear() {
    auto action = m_context->state.action();
    m_context->state.dataTools.ptMessage = QString();
    if (const std::optional<QString> text = selectionRangeText())
        m_context->state.dataTools.ptSourceRange = *text;
}

QList<std::pair<int, QString>> DataToolCommands::pivotColumnChoices() const {
    QList<std::pair<int, QString>> choices;
    if (!m_access.hasActiveSheet())
        return choices;
    const Sheet& sheet = m_access.activeSheet();
    const std::optional<QRect> block =
        PivotTableBuilder::sourceBlock(sheet, ToolInput::parseRange(m_context->state.dataTools.ptSourceRange()));
    const QRect columns = block.value_or(QRect(0, 0, std::max(1, ToolInput::usedColumnEnd(sheet, 1)), 1));
    for (int col = columns.left(); col <= columns.right(); ++col) {
        const QString header = sheet.cellAt(columns.top(), col).value();
        choices.append({col, header.isEmpty() ? LumeraDocument::columnLetter(col) : header});
    }
    return choices;
}

bool DataToolCommands::createPivotTable() {
    EditorContext& ctx = *m_context;
    if (!m_access.hasActiveSheet())
        return false;
    DataToolState& tools = ctx.state.dataTools;
    auto action = ctx.state.action();
    const LumeraDocument& document = ctx.binding.document();
    if (document.isWorkbookProtected) {
        tools.ptMessage = structureLockedMessage();
        return false;
    }
    PivotTableBuilder::Request request;
    request.rowField = tools.ptRowField();
    request.columnField = tools.ptColField();
    request.valueField = tools.ptValueField();
    request.aggregation = tools.ptAggregation();
    request.source = ToolInput::parseRange(tools.ptSourceRange());
    std::optional<Sheet> pivot = PivotTableBuilder::build(
        m_access.activeSheet(), request, PivotTableBuilder::freeSheetName(document.sheets));
    if (!pivot)
        return false;
    SheetListSnapshot before = SheetListSnapshot::of(document, m_access.activeSheetIndex());
    int index = 0;
    ctx.binding.modify([&](LumeraDocument& doc) {
        doc.sheets.append(std::move(*pivot));
        index = int(doc.sheets.size()) - 1;
        ++doc.changeCount;
    });
    ctx.calculators.reset();
    ctx.state.selection.activeSheetIndex = index;
    ctx.state.selection.selectedCell = CellAddress{0, 0};
    ctx.state.selection.selectionEnd = std::nullopt;
    if (ctx.undo)
        ctx.undo->push(std::make_unique<SheetListStep>(m_context, QStringLiteral("Create Pivot Table"),
                                                       std::move(before),
                                                       SheetListSnapshot::of(ctx.binding.document(), index)));
    return true;
}

// Data consolidation --------------------------------------------------------

void DataToolCommands::consolidationOnAppear() {
    DataToolState& tools = m_context->state.dataTools;
    auto action = m_context->state.action();
    tools.dcRanges = QStringList{QString()};
    tools.dcDestination = QString();
    tools.dcMessage = QString();
}

bool DataToolCommands::performConsolidation() {
    EditorContext& ctx = *m_context;
    if (!m_access.hasActiveSheet())
        return true;
    DataToolState& tools = ctx.state.dataTools;
    auto action = ctx.state.action();
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];
    const std::optional<DataConsolidation::Plan> plan =
        DataConsolidation::plan(sheet, tools.dcFunction(), tools.dcRanges(), tools.dcDestination());
    if (!plan)
        return true;
    if (!plan->refusal.isEmpty()) {
        tools.dcMessage = plan->refusal;
        return false;
    }
    if (plan->cells.isEmpty())
        return true;
    if (!SheetProtection::allows(sheet, ProtectedAction::EditContents, plan->target)) {
        tools.dcMessage = protectedMessage();
        return false;
    }
    const Sheet before = sheet;
    ctx.binding.modify(
        [&](LumeraDocument& doc) {
            doc.ensureGridSize(index, plan->target.bottom() + 1, plan->target.right() + 1);
            Sheet& target = doc.sheets[index];
            for (const DataConsolidation::Written& w : plan->cells) {
                Cell* cell = target.cellPtr(w.row, w.col);
                if (!cell)
                    continue;
                // A result is a plain value: whatever formula stood there goes.
                cell->clearFormula();
                cell->clearComputedValue();
                cell->setSpillResult(false);
                cell->setValue(w.value);
            }
            ctx.calculators.recalculateAll(doc);
            ++doc.changeCount;
        },
        DocumentChange::sheet(before.id));
    if (ctx.undo)
        ctx.undo->push(std::make_unique<SheetCellsStep>(m_context, before, ctx.binding.document().sheets[index],
                                                        QStringLiteral("Consolidate")));
    qCDebug(lcEditor) << "consolidated into" << plan->cells.size() << "cells";
    return true;
}

// Remove duplicates ---------------------------------------------------------

int DataToolCommands::removeDuplicatesColumnCount() const {
    if (!m_access.hasActiveSheet())
        return 0;
    const Sheet& sheet = m_access.activeSheet();
    return ToolInput::usedColumnEnd(sheet, ToolInput::usedRowEnd(sheet));
}

QString DataToolCommands::removeDuplicatesColumnName(int col) const {
    if (m_context->state.dataTools.rdHasHeaders() && m_access.hasActiveSheet()) {
        const QString header = m_access.activeSheet().cellAt(0, col).value();
        if (!header.isEmpty())
            return header;
    }
    return LumeraDocument::columnLetter(col);
}

void DataToolCommands::removeDuplicatesOnAppear() {
    DataToolState& tools = m_context->state.dataTools;
    auto action = m_context->state.action();
    QSet<int> all;
    for (int col = 0, n = removeDuplicatesColumnCount(); col < n; ++col)
        all.insert(col);
    tools.rdSelectedColumns = all;
    tools.rdResultMessage = QString();
}

void DataToolCommands::performRemoveDuplicates() {
    EditorContext& ctx = *m_context;
    if (!m_access.hasActiveSheet())
        return;
    DataToolState& tools = ctx.state.dataTools;
    auto action = ctx.state.action();
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];
    const DuplicateRows::Found found = DuplicateRows::find(sheet, tools.rdSelectedColumns(), tools.rdHasHeaders());
    if (found.rowEnd <= found.firstDataRow)
        return;
    if (!found.duplicates.empty()) {
        const QRect moved(0, found.firstDataRow, sheet.columnCount(), found.rowEnd - found.firstDataRow);
        if (!SheetProtection::allows(sheet, ProtectedAction::EditContents, moved)) {
            tools.rdResultMessage = protectedMessage();
            return;
        }
        const Sheet before = sheet;
        ctx.binding.modify(
            [&](LumeraDocument& doc) {
                DuplicateRows::remove(doc.sheets[index], found);
                ctx.calculators.recalculateAll(doc);
                ++doc.changeCount;
            },
            DocumentChange::sheet(before.id));
        if (ctx.undo)
            ctx.undo->push(std::make_unique<SheetCellsStep>(
                m_context, before, ctx.binding.document().sheets[index], QStringLiteral("Remove Duplicates")));
    }
    const int removed = int(found.duplicates.size());
    const int remain = found.rowEnd - found.firstDataRow - removed;
    tools.rdResultMessage = QStringLiteral("%1 duplicate row(s) removed, %2 unique row(s) remain.")
                                .arg(removed)
                                .arg(remain);
}
