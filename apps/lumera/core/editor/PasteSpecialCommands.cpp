#include "editor/PasteSpecialCommands.h"

#include "editor/CellEditStep.h"
#include "editor/CellWriter.h"
#include "editor/CopyBuffer.h"
#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorLog.h"
#include "editor/EditorState.h"
#include "editor/EditorUndo.h"
#include "editor/SheetProtection.h"
#include "editor/ValueCommands.h"
#include "model/ArrayRanges.h"

#include <QHash>

namespace {

// The target's format with the source's character, colour, alignment and
// number format fields; wrapping, borders and the lock stay the target's.
CellFormat withFormatting(CellFormat target, const CellFormat& source) {
    target.isBold = source.isBold;
    target.isItalic = source.isItalic;
    target.isUnderline = source.isUnderline;
    target.isStrikethrough = source.isStrikethrough;
    target.fontName = source.fontName;
    target.fontSize = source.fontSize;
    target.fontColor = source.fontColor;
    target.fillColor = source.fillColor;
    target.alignment = source.alignment;
    target.numberFormat = source.numberFormat;
    target.numberFormatId = source.numberFormatId;
    return target;
}

} // namespace

PasteSpecialCommands::PasteSpecialCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context), m_access(*context) {}

void PasteSpecialCommands::pasteSpecial(PasteSpecialMode mode) {
    EditorContext& ctx = *m_context;
    const OptionalAddress anchor = ctx.state.selection.selectedCell();
    if (!anchor || !m_access.hasActiveSheet())
        return;
    CopyBuffer block(ctx.state.clipboard.copiedCellBuffer(), ctx.state.clipboard.copiedColumns(),
                     ctx.state.clipboard.copiedCellOrigin(), *anchor, ctx.state.clipboard.copiedRows());
    if (block.isEmpty())
        return;
    // Rows a filter hides keep what they hold, as with a plain paste.
    block.placeOnShownRows(m_access.activeRowFilter());
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];
    const int rows = sheet.rowCount();
    const int cols = sheet.columnCount();
    const QRect rect = block.targets(rows, cols);
    if (rect.isEmpty())
        return;
    const bool formatting = mode == PasteSpecialMode::Formatting;
    if (!SheetProtection::allows(sheet, formatting ? ProtectedAction::FormatCells : ProtectedAction::EditContents,
                                 block.targetBands(rows, cols))) {
        qCDebug(lcEditor) << "paste special refused: locked cells on a protected sheet";
        SheetProtection::refused(*m_context, formatting ? ProtectedAction::FormatCells : ProtectedAction::EditContents);
        return;
    }
    // Values and formulas replace an array whole or not at all; a look may
    // go on part of one.
    if (!formatting) {
        if (const std::optional<QRect> part = ArrayRanges::cutBy(sheet, block.targetBands(rows, cols))) {
            ValueCommands(m_context).refuseArrayPart(*part);
            return;
        }
    }

    QList<CellChange> changes;
    QHash<QPair<const CellFormat*, const CellFormat*>, const CellFormat*> formats;
    block.forEachTarget(sheet, rows, cols, [&](const CellAddress& at, const Cell& source) {
        const Cell& target = sheet.cellAt(at.row, at.col);
        // Blank onto blank changes nothing in any mode, but formatting over
        // a column's look.
        if (source.isDefault() && target.isDefault() &&
            (mode != PasteSpecialMode::Formatting || !sheet.columnFormats.contains(at.col)))
            return;
        Cell after;
        switch (mode) {
        case PasteSpecialMode::Values:
            after.setContent(source.shownValue());
            after.setResult(after.content());
            break;
        case PasteSpecialMode::Formulas:
            if (source.hasFormula()) {
                after.setFormula(source.formula().isEmpty() ? QString() : block.shiftedFormula(source, at));
                // An array formula copied whole stays one, over a range of the same size.
                if (source.isArrayFormula())
                    after.setArrayRange(source.arrayRows(), source.arrayColumns());
            } else {
                after.setContent(source.content());
            }
            break;
        case PasteSpecialMode::Formatting: {
            // The target's look as it shows takes the source's; the result is its own.
            const CellFormat* shown = sheet.shownFormat(target, at.col);
            const CellFormat*& format = formats[qMakePair(shown, source.formatPointer())];
            if (!format)
                format = CellFormat::intern(withFormatting(*shown, source.format()));
            after.setFormatPointer(sheet.ownFormat(format, at.col));
            break;
        }
        }
        changes.append({at, target, std::move(after)});
    });

    // Pasted values are entries to the targets' validation rules; pasted
    // formulas are not checked, as nothing formulas compute is.
    if (!formatting && !sheet.dataValidations.isEmpty()) {
        QList<CellText> entries;
        for (const CellChange& c : std::as_const(changes))
            if (!c.after.hasFormula())
                entries.append({c.at, c.after.value()});
        if (!ValueCommands(m_context).acceptsEntries(entries))
            return;
    }

    const CellFields fields = formatting ? CellFields::format() : CellFields::content();
    const QUuid sheetId = sheet.id;
    auto action = ctx.state.action();
    ctx.binding.modify(
        [&](LumeraDocument& doc) {
            CellWriter::write(ctx, doc, index, fields, changes, CellWriter::Side::After);
            ++doc.changeCount;
        },
        formatting ? DocumentChange::cellRange(sheetId, rect) : DocumentChange::workbook());
    if (ctx.undo)
        ctx.undo->push(std::make_unique<CellEditStep>(m_context, sheetId, QStringLiteral("Paste Special"), fields,
                                                      std::move(changes)));
    if (const QString note = block.leftOutNote(); !note.isEmpty())
        ctx.state.dialogs.commandRefusal = note;
}
