#include "editor/ClipboardCommands.h"

#include "editor/CellEditStep.h"
#include "editor/CellWriter.h"
#include "editor/Clipboard.h"
#include "editor/ClipboardText.h"
#include "editor/CopyBuffer.h"
#include "editor/CutMove.h"
#include "editor/DialogText.h"
#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorLog.h"
#include "editor/EditorState.h"
#include "editor/EditorUndo.h"
#include "editor/SheetProtection.h"
#include "editor/SheetSnapshotStep.h"
#include "editor/StepGroup.h"
#include "editor/ValueCommands.h"
#include "formula/FormulaAdjuster.h"
#include "model/ArrayRanges.h"

#include <QCoreApplication>
#include <QUuid>
#include <vector>

ClipboardCommands::ClipboardCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context), m_access(*context) {}

QString ClipboardCommands::clipboardText(const Cell& cell) {
    if (cell.hasFormula()) {
        const QString formula = cell.formula();
        if (!formula.isEmpty())
            return formula.startsWith(u'=') ? formula : u'=' + formula;
    }
    return cell.displayValue();
}

void ClipboardCommands::copyCell() {
    EditorContext& ctx = *m_context;
    const OptionalAddress cell = ctx.state.selection.selectedCell();
    if (!cell)
        return;
    auto action = ctx.state.action();
    QList<QList<Cell>> buffer;
    QMap<QString, QByteArray> forms;
    m_copyMark = QUuid::createUuid().toByteArray();
    forms.insert(kCopyMark, m_copyMark);
    if (const std::optional<SelectionRange> r = m_access.selectionRange()) {
        const Sheet& sheet = m_access.activeSheet();
        const bool has = m_access.hasActiveSheet();
        const int width = r->maxCol - r->minCol + 1;
        // The last column holding something in each row of the block, found
        // from the stored cells: copying whole columns or the whole sheet
        // costs what the rows hold, not the block's area.
        std::vector<std::pair<int, int>> rowEnds; // (row, last column), by row
        if (has) {
            sheet.forEachStoredCellIn(r->minRow, r->minCol, r->maxRow, r->maxCol,
                                      [&](int row, int col, const Cell&) {
                                          if (!rowEnds.empty() && rowEnds.back().first == row)
                                              rowEnds.back().second = col;
                                          else
                                              rowEnds.emplace_back(row, col);
                                      });
        }
        // A row with nothing is one empty field per line, or two in a block
        // of several columns, so that readers keep it as a row.
        const QStringList blankLine(width > 1 ? 2 : 1, QString());
        QList<QStringList> texts;
        // Rows the auto filter hides are left out; the rows kept are noted
        // so pasted formulas move from where each row stood.
        const std::optional<RowFilter::Active> filter = m_access.activeRowFilter();
        // Array formulas copied whole, none of their rows left out: they
        // paste as arrays. Parts of others copy as a copy of values does.
        const QRect rect(QPoint(r->minCol, r->minRow), QPoint(r->maxCol, r->maxRow));
        QList<QRect> wholeArrays = has ? ArrayRanges::meeting(sheet, rect) : QList<QRect>();
        wholeArrays.removeIf([&](const QRect& a) {
            if (!rect.contains(a))
                return true;
            for (int row = a.top(); filter && row <= a.bottom(); ++row)
                if (filter->hides(row))
                    return true;
            return false;
        });
        const auto inWholeArray = [&](int row, int col) {
            return std::any_of(wholeArrays.cbegin(), wholeArrays.cend(),
                               [&](const QRect& a) { return a.contains(col, row); });
        };
        QList<int> rows;
        buffer.reserve(r->maxRow - r->minRow + 1);
        texts.reserve(buffer.capacity());
        auto end = rowEnds.cbegin();
        for (int row = r->minRow; row <= r->maxRow; ++row) {
            while (end != rowEnds.cend() && end->first < row)
                ++end;
            if (filter) {
                if (filter->hides(row))
                    continue;
                rows.append(row);
            }
            if (end == rowEnds.cend() || end->first != row) {
                buffer.append(QList<Cell>());
                texts.append(blankLine);
                continue;
            }
            // The row up to its last cell that holds something; its text
            // ends there too.
            QList<Cell> cells;
            QStringList line;
            cells.reserve(end->second - r->minCol + 1);
            line.reserve(cells.capacity());
            for (int col = r->minCol; col <= end->second; ++col) {
                cells.append(CopyBuffer::taken(sheet.shownCellAt(row, col), inWholeArray(row, col)));
                line.append(clipboardText(cells.back()));
            }
            buffer.append(CopyBuffer::trimmed(std::move(cells)));
            texts.append(std::move(line));
        }
        ctx.state.clipboard.copiedCellOrigin = CellAddress{r->minCol, r->minRow};
        ctx.state.clipboard.copiedCellEnd = CellAddress{r->maxCol, r->maxRow};
        ctx.state.clipboard.copiedColumns = width;
        // Nothing left out: an empty list without storage, as the one held, so
        // comparing the two reads neither (Qt compares lists of ints by memcmp).
        if (rows.size() == r->maxRow - r->minRow + 1)
            rows = QList<int>();
        ctx.state.clipboard.copiedRows = rows;
        m_copyText = ClipboardText::plainText(texts);
        forms.insert(QStringLiteral("text/html"), ClipboardText::html(texts).toUtf8());
    } else {
        // An array formula of this one cell is copied whole, a larger one in part.
        buffer.append(CopyBuffer::trimmed({CopyBuffer::taken(m_access.cellAt(*cell))}));
        ctx.state.clipboard.copiedColumns = 1;
        ctx.state.clipboard.copiedCellOrigin = *cell;
        ctx.state.clipboard.copiedCellEnd = *cell;
        ctx.state.clipboard.copiedRows = QList<int>();
        m_copyText = clipboardText(m_access.cellAt(*cell));
    }
    ctx.state.clipboard.copiedCellBuffer = std::move(buffer);
    ctx.state.clipboard.copiedSheetId = m_access.hasActiveSheet() ? m_access.activeSheet().id : QUuid();
    ctx.state.clipboard.marchingAntsActive = true;
    ctx.state.clipboard.marchingAntsPhase = 0;
    if (m_clipboard)
        m_clipboard->write(m_copyText, forms);
}

void ClipboardCommands::cutCell() {
    EditorContext& ctx = *m_context;
    const OptionalAddress cell = ctx.state.selection.selectedCell();
    if (!cell || !m_access.hasActiveSheet())
        return;
    const std::optional<SelectionRange> r = m_access.selectionRange();
    const QRect rect = r ? QRect(QPoint(r->minCol, r->minRow), QPoint(r->maxCol, r->maxRow))
                         : QRect(cell->col, cell->row, 1, 1);
    // Refused before the copy: a cut that cannot empty its cells takes nothing.
    if (!SheetProtection::allows(m_access.activeSheet(), ProtectedAction::EditContents, rect)) {
        qCDebug(lcEditor) << "cut refused: locked cells on a protected sheet";
        SheetProtection::refused(*m_context, ProtectedAction::EditContents);
        return;
    }
    // An array is cut whole or not at all; the rows a filter hides stay.
    const std::optional<RowFilter::Active> filter = m_access.activeRowFilter();
    if (const std::optional<QRect> part = ArrayRanges::cutBy(
            m_access.activeSheet(), filter ? filter->shownBands(rect) : QList<QRect>{rect})) {
        ValueCommands(m_context).refuseArrayPart(*part);
        return;
    }
    auto action = ctx.state.action();
    copyCell();
    QList<CellText> cleared;
    const Sheet& sheet = m_access.activeSheet();
    sheet.forEachStoredCellIn(rect.top(), rect.left(), rect.bottom(), rect.right(), [&](int row, int col, const Cell&) {
        if (!filter || !filter->hides(row))
            cleared.append(CellText{{col, row}, {}});
    });
    ValueCommands(m_context).setCellValues(cleared, QStringLiteral("Cut"));
    // The next paste of this buffer moves the cells rather than copying them;
    // rows a filter left out make no block to move.
    if (ctx.state.clipboard.copiedRows().isEmpty())
        m_cutMark = m_copyMark;
}

bool ClipboardCommands::clipboardHoldsCopy() const {
    if (!m_clipboard)
        return true;
    const QByteArray mark = m_clipboard->data(kCopyMark);
    if (!mark.isEmpty())
        return mark == m_copyMark;
    // A clipboard that keeps no private forms: the same text is taken as ours.
    return m_clipboard->text() == m_copyText;
}

void ClipboardCommands::pasteCell() {
    EditorContext& ctx = *m_context;
    const OptionalAddress cell = ctx.state.selection.selectedCell();
    if (!cell)
        return;
    auto action = ctx.state.action();
    ctx.state.clipboard.marchingAntsActive = false;
    ctx.state.clipboard.copiedCellEnd = OptionalAddress();
    const QList<QList<Cell>>& buffer = ctx.state.clipboard.copiedCellBuffer();
    if (!buffer.isEmpty() && clipboardHoldsCopy()) {
        const bool move = !m_cutMark.isEmpty() && m_cutMark == m_copyMark;
        m_cutMark.clear();
        if (move && pasteMoved(*cell))
            return;
        if (!pasteTiled())
            pasteBuffer(*cell);
        return;
    }
    if (!m_clipboard)
        return;
    if (const std::optional<QString> text = m_clipboard->text())
        pasteText(*cell, *text);
}

void ClipboardCommands::pasteBuffer(const CellAddress& anchor) {
    EditorContext& ctx = *m_context;
    if (!m_access.hasActiveSheet())
        return;
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];
    CopyBuffer block(ctx.state.clipboard.copiedCellBuffer(), ctx.state.clipboard.copiedColumns(),
                     ctx.state.clipboard.copiedCellOrigin(), anchor, ctx.state.clipboard.copiedRows());
    // One pasted row to each row the filter shows, as Copy took them: the
    // rows it hides keep what they hold.
    block.placeOnShownRows(m_access.activeRowFilter());
    const QRect rect = block.targets(kMaxRows, kMaxColumns);
    if (rect.isEmpty())
        return;
    if (!SheetProtection::allows(sheet, ProtectedAction::EditContents,
                                 block.targetBands(kMaxRows, kMaxColumns))) {
        qCDebug(lcEditor) << "paste refused: locked cells on a protected sheet";
        SheetProtection::refused(*m_context, ProtectedAction::EditContents);
        return;
    }
    if (const std::optional<QRect> part = ArrayRanges::cutBy(sheet, block.targetBands(kMaxRows, kMaxColumns))) {
        ValueCommands(m_context).refuseArrayPart(*part);
        return;
    }
    QList<CellChange> changes;
    block.forEachTarget(sheet, kMaxRows, kMaxColumns, [&](const CellAddress& at, const Cell& source) {
        const Cell& target = sheet.cellAt(at.row, at.col);
        // Blank onto blank: nothing to write or take back, unless the
        // target's column has a look the plain blank covers.
        if (source.isDefault() && target.isDefault() && !sheet.columnFormats.contains(at.col))
            return;
        Cell pasted = source;
        // The copy holds the look its cell showed: it is the pasted cell's own.
        pasted.setFormatPointer(sheet.ownFormat(source.formatPointer(), at.col));
        CopyBuffer::placeContent(pasted, source, [&] { return block.shiftedFormula(source, at); });
        changes.append({at, target, std::move(pasted)});
    });
    if (!pastedValuesAccepted(changes))
        return;
    const QUuid sheetId = sheet.id;
    ctx.binding.modify(
        [&](LumeraDocument& doc) {
            doc.ensureGridSize(index, rect.bottom() + 1, rect.right() + 1);
            CellWriter::write(ctx, doc, index, CellFields::contentAndFormat(), changes, CellWriter::Side::After);
            ++doc.changeCount;
        },
        DocumentChange::workbook()); // dependents may stand on any sheet
    if (ctx.undo)
        ctx.undo->push(std::make_unique<CellEditStep>(m_context, sheetId, QStringLiteral("Paste"),
                                                      CellFields::contentAndFormat(), std::move(changes)));
    if (const QString note = block.leftOutNote(); !note.isEmpty()) {
        auto action = ctx.state.action();
        ctx.state.dialogs.commandRefusal = note;
    }
}

bool ClipboardCommands::pasteTiled() {
    EditorContext& ctx = *m_context;
    const std::optional<SelectionRange> range = m_access.selectionRange();
    const ClipboardState& clip = ctx.state.clipboard;
    const QList<QList<Cell>>& rows = clip.copiedCellBuffer();
    const int height = int(rows.size());
    int width = clip.copiedColumns();
    for (const QList<Cell>& row : rows)
        width = std::max(width, int(row.size()));
    if (!range || !m_access.hasActiveSheet() || height == 0 || width == 0)
        return false;
    const std::optional<Tiles> places = tiles(height, width);
    if (!places)
        return false;
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];
    const QList<int>& targetRows = places->rows;
    const int left = places->left;
    const int right = places->right;
    const int columns = right - left + 1;

    QList<QRect> bands;
    for (const int row : std::as_const(targetRows)) {
        if (!bands.isEmpty() && bands.back().bottom() + 1 == row)
            bands.back().setBottom(row);
        else
            bands.append(QRect(left, row, columns, 1));
    }
    if (!SheetProtection::allows(sheet, ProtectedAction::EditContents, bands)) {
        qCDebug(lcEditor) << "paste refused: locked cells on a protected sheet";
        SheetProtection::refused(*m_context, ProtectedAction::EditContents);
        return true;
    }
    if (const std::optional<QRect> part = ArrayRanges::cutBy(sheet, bands)) {
        ValueCommands(m_context).refuseArrayPart(*part);
        return true;
    }
    const CellAddress origin = clip.copiedCellOrigin().value_or(CellAddress{left, range->minRow});
    const QList<int>& sourceRows = clip.copiedRows();
    const auto sourceRow = [&](int r) { return r < sourceRows.size() ? sourceRows[r] : origin.row + r; };
    QList<CellChange> changes;
    const auto place = [&](int row, int col, const Cell& source, int r, int c) {
        const Cell& target = sheet.cellAt(row, col);
        // Blank onto blank: nothing to write or take back.
        if (source.isDefault() && target.isDefault() && !sheet.columnFormats.contains(col))
            return;
        Cell pasted = source;
        pasted.setFormatPointer(sheet.ownFormat(source.formatPointer(), col));
        // Each copy reads from where it lands as its source read from its own cell.
        CopyBuffer::placeContent(pasted, source, [&] {
            return FormulaAdjuster::adjustReferences(source.formula(), row - sourceRow(r), col - (origin.col + c));
        });
        changes.append({{col, row}, target, std::move(pasted)});
    };
    for (qsizetype t = 0; t < targetRows.size(); ++t) {
        const int row = targetRows[t];
        const int r = int(t % height);
        const QList<Cell>& cells = rows[r];
        if (cells.isEmpty()) {
            // A copied row with nothing: only the cells that hold something change.
            sheet.forEachStoredCellIn(row, left, row, right, [&](int, int col, const Cell&) {
                place(row, col, Sheet::defaultCell(), r, (col - left) % width);
            });
            continue;
        }
        for (int col = left; col <= right; ++col) {
            const int c = (col - left) % width;
            place(row, col, c < cells.size() ? cells[c] : Sheet::defaultCell(), r, c);
        }
    }
    if (!pastedValuesAccepted(changes))
        return true;
    const QUuid sheetId = sheet.id;
    ctx.binding.modify(
        [&](LumeraDocument& doc) {
            doc.ensureGridSize(index, targetRows.back() + 1, right + 1);
            CellWriter::write(ctx, doc, index, CellFields::contentAndFormat(), changes, CellWriter::Side::After);
            ++doc.changeCount;
        },
        DocumentChange::workbook());
    if (ctx.undo && !changes.isEmpty())
        ctx.undo->push(std::make_unique<CellEditStep>(m_context, sheetId, QStringLiteral("Paste"),
                                                      CellFields::contentAndFormat(), std::move(changes)));
    return true;
}

std::optional<ClipboardCommands::Tiles> ClipboardCommands::tiles(int height, int width) const {
    const std::optional<SelectionRange> range = m_access.selectionRange();
    if (!range || height <= 0 || width <= 0)
        return std::nullopt;
    Tiles out;
    out.left = range->minCol;
    out.right = std::min(range->maxCol, kMaxColumns - 1);
    // The rows the copies go to: the selection's, less those a filter hides.
    const std::optional<RowFilter::Active> filter = m_access.activeRowFilter();
    for (int row = range->minRow; row <= std::min(range->maxRow, kMaxRows - 1); ++row)
        if (!filter || !filter->hides(row))
            out.rows.append(row);
    const int columns = out.right - out.left + 1;
    const qsizetype copies = (out.rows.size() / height) * (columns / width);
    if (out.rows.isEmpty() || out.rows.size() % height != 0 || columns % width != 0 || copies < 2)
        return std::nullopt;
    return out;
}

bool ClipboardCommands::pasteMoved(const CellAddress& anchor) {
    EditorContext& ctx = *m_context;
    const LumeraDocument& doc = ctx.binding.document();
    const int from = CellEditStep::sheetIndexOf(doc, ctx.state.clipboard.copiedSheetId());
    const OptionalAddress origin = ctx.state.clipboard.copiedCellOrigin();
    if (from < 0 || !origin || !m_access.hasActiveSheet())
        return false; // the cut's sheet is gone: a plain paste
    const int to = m_access.activeSheetIndex();
    const QList<QList<Cell>>& rows = ctx.state.clipboard.copiedCellBuffer();
    const CopyBuffer block(rows, ctx.state.clipboard.copiedColumns(), origin, anchor);
    const QRect rect = block.targets(kMaxRows, kMaxColumns);
    if (rect.isEmpty())
        return true;
    // A moved block stays whole: it cannot go round the rows a filter hides.
    if (const std::optional<RowFilter::Active> filter = m_access.activeRowFilter()) {
        for (int row = rect.top(); row <= rect.bottom(); ++row) {
            if (filter->hides(row)) {
                auto action = ctx.state.action();
                ctx.state.dialogs.commandRefusal = QCoreApplication::translate(
                    "ClipboardCommands",
                    "The cut cells cannot be moved here: the filter hides rows they would cover. "
                    "Paste them where no rows are hidden, or show all rows first.");
                return true;
            }
        }
    }
    const Sheet& target = doc.sheets[to];
    if (!SheetProtection::allows(target, ProtectedAction::EditContents, rect)) {
        qCDebug(lcEditor) << "paste refused: locked cells on a protected sheet";
        return true;
    }
    if (const std::optional<QRect> part = ArrayRanges::cutBy(target, {rect})) {
        ValueCommands(m_context).refuseArrayPart(*part);
        return true;
    }
    CutMove move;
    move.fromSheet = doc.sheets[from].name;
    move.from = QRect(origin->col, origin->row, block.width(), int(rows.size()));
    move.toSheet = target.name;
    move.rowDelta = block.rowDelta();
    move.colDelta = block.colDelta();

    // The moved cells, their formulas naming what they named before.
    QList<QList<CellChange>> changes(doc.sheets.size());
    block.forEachTarget(target, kMaxRows, kMaxColumns, [&](const CellAddress& at, const Cell& source) {
        const Cell& before = target.cellAt(at.row, at.col);
        if (source.isDefault() && before.isDefault())
            return;
        Cell pasted = source;
        // The copy holds the look its cell showed: it is the pasted cell's own.
        pasted.setFormatPointer(target.ownFormat(source.formatPointer(), at.col));
        CopyBuffer::placeContent(pasted, source, [&] {
            return move.rewritten(source.formula(), move.fromSheet, move.toSheet).value_or(source.formula());
        });
        changes[to].append({at, before, std::move(pasted)});
    });
    if (!pastedValuesAccepted(changes[to]))
        return true;
    // Formulas everywhere else follow the cells they read.
    for (int s = 0; s < doc.sheets.size(); ++s) {
        const Sheet& sheet = doc.sheets[s];
        sheet.forEachStoredCell([&](int row, int col, const Cell& cell) {
            if (!cell.hasFormula() || (s == to && rect.contains(col, row)))
                return;
            const std::optional<QString> text = move.rewritten(cell.formula(), sheet.name, sheet.name);
            if (!text)
                return;
            Cell after = cell;
            after.rewriteFormula(*text);
            changes[s].append({{col, row}, cell, std::move(after)});
        });
    }
    // Rules and names read cells as formulas do: they follow the moved cells too.
    QList<Sheet> ruled = doc.sheets;
    QList<NamedRange> names = doc.namedRanges;
    const RecordFormulas::Result records = move.rewrittenRecords(ruled, names);
    const QList<Sheet> sheetsBefore = doc.sheets;
    const QList<NamedRange> namesBefore = doc.namedRanges;
    ctx.binding.modify(
        [&](LumeraDocument& d) {
            d.ensureGridSize(to, rect.bottom() + 1, rect.right() + 1);
            for (int s : records.sheets) {
                d.sheets[s].conditionalFormats = ruled[s].conditionalFormats;
                d.sheets[s].dataValidations = ruled[s].dataValidations;
            }
            if (records.namesChanged)
                d.namedRanges = names;
            for (int s = 0; s < changes.size(); ++s)
                if (!changes[s].isEmpty())
                    CellWriter::write(ctx, d, s, CellFields::contentAndFormat(), changes[s], CellWriter::Side::After);
            if (records.namesChanged)
                ctx.calculators.recalculateAll(d); // formulas may read the names' cells
            ++d.changeCount;
        },
        DocumentChange::workbook());
    if (ctx.undo) {
        std::vector<std::unique_ptr<UndoStep>> steps;
        for (int s = 0; s < changes.size(); ++s)
            if (!changes[s].isEmpty())
                steps.push_back(std::make_unique<CellEditStep>(m_context, doc.sheets[s].id, QStringLiteral("Paste"),
                                                               CellFields::contentAndFormat(), std::move(changes[s])));
        // The rules and names, as they stood on each side; taken back first.
        if (!records.sheets.isEmpty() || records.namesChanged) {
            SheetsSnapshot before{{}, {}, {}}, after{{}, {}, {}};
            for (int s : records.sheets) {
                before.sheets.append(sheetsBefore[s]);
                after.sheets.append(ctx.binding.document().sheets[s]);
            }
            if (records.namesChanged) {
                before.namedRanges = namesBefore;
                after.namedRanges = ctx.binding.document().namedRanges;
            }
            steps.push_back(std::make_unique<SheetSnapshotStep>(m_context, QStringLiteral("Paste"), std::move(before),
                                                                std::move(after)));
        }
        ctx.undo->push(std::make_unique<StepGroup>(QStringLiteral("Paste"), std::move(steps)));
    }
    return true;
}

bool ClipboardCommands::pastedValuesAccepted(const QList<CellChange>& changes) {
    // Pasted values are entries to the cells' validation rules; pasted
    // formulas are not checked, as nothing formulas compute is.
    QList<CellText> entries;
    for (const CellChange& c : changes)
        if (!c.after.hasFormula())
            entries.append({c.at, c.after.value()});
    return entries.isEmpty() || ValueCommands(m_context).acceptsEntries(entries);
}

void ClipboardCommands::pasteText(const CellAddress& anchor, const QString& text) {
    const ClipboardText::Parsed parsed = ClipboardText::parse(text);
    if (parsed.rows.isEmpty())
        return;
    ValueCommands values(m_context);
    int width = 0;
    for (const QStringList& fields : parsed.rows)
        width = std::max(width, int(fields.size()));
    if (const std::optional<Tiles> places = tiles(int(parsed.rows.size()), width)) {
        QList<CellText> texts;
        for (qsizetype t = 0; t < places->rows.size(); ++t) {
            const QStringList& fields = parsed.rows[t % parsed.rows.size()];
            for (int col = places->left; col <= places->right; ++col) {
                const int c = (col - places->left) % width;
                const QString field = c < fields.size() ? fields[c] : QString();
                texts.append({{col, places->rows[t]}, parsed.single ? text.trimmed() : field});
            }
        }
        values.enterValues(texts, QStringLiteral("Paste"));
        return;
    }
    if (parsed.single) {
        values.enterValues({{anchor, text.trimmed()}}, QStringLiteral("Paste"));
        return;
    }
    // Under a filter the lines go to the rows it shows, one line to each,
    // down to the end of the filtered block.
    const std::optional<RowFilter::Active> filter = m_access.activeRowFilter();
    const int limit = filter ? filter->writeLimit(anchor.row, kMaxRows) : kMaxRows;
    const QList<int> shown = filter ? filter->shownRows(anchor.row, int(parsed.rows.size()), limit) : QList<int>();
    int leftOut = 0;
    for (qsizetype r = shown.size(); filter && r < parsed.rows.size(); ++r)
        for (const QString& field : parsed.rows[r])
            leftOut += field.isEmpty() ? 0 : 1;
    QList<CellText> texts;
    for (qsizetype r = 0; r < parsed.rows.size(); ++r) {
        const int row = filter ? (r < shown.size() ? shown[r] : kMaxRows) : anchor.row + int(r);
        if (row >= kMaxRows)
            break;
        const QStringList& fields = parsed.rows[r];
        for (qsizetype c = 0; c < fields.size() && anchor.col + c < kMaxColumns; ++c)
            texts.append({{anchor.col + int(c), row}, fields[c]});
    }
    values.enterValues(texts, QStringLiteral("Paste"));
    if (leftOut > 0) {
        auto action = m_context->state.action();
        m_context->state.dialogs.commandRefusal = DialogText::pasteLeftOut(leftOut, limit - 1);
    }
}
