/*
 * Backs a size dialog for one column or row, with Axis choosing between the two throughout. The
 * typed text and the index of the column or row are kept in the shared dialog state, so that index
 * must be set before a size is looked up or stored. Text is read through readSize, which bounds it
 * by limits(); confirm then adds the floor and the protection check before store writes. Refusals
 * come back as messages for the user.
 */
#include "editor/SizeDialogCommands.h"

#include "editor/CellAccess.h"
#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorState.h"
#include "formatkit/NumberText.h"
#include "editor/SheetProtection.h"
#include "editor/SheetViewCommands.h"
#include "editor/SheetViewWriteBack.h"
#include "model/SheetGeometry.h"

#include <cmath>

namespace {

// Whole points as digits; sizes are finite and bounded here.
QString wholePoints(double v) {
    // Truncating first stops the formatting from rounding up: 64.8 gives "64", so a ceiling named
    // in a message is not above the real one.
    return QString::number(std::trunc(v), 'f', 0);
}

} // namespace

SizeDialogCommands::Limits SizeDialogCommands::limits(Axis axis) const {
    // 255 characters is the widest column a file stores; 409 points the
    // highest row.
    if (axis == Axis::Column)
        return {20, SheetGeometry::pixelsOfCharacters(255, SheetGeometry::pixelsPerCharacter(m_context->binding.document())),
                5, EditorState::defaultColumnWidth};
    return {10, 409, 2, EditorState::baseCellHeight};
}

std::optional<double> SizeDialogCommands::readSize(const QString& text, Axis axis) const {
    const std::optional<double> v = NumberText::parse(QStringView(text));
    // The floor is not tested here, so a row text of "7" still reads as 7 and can be stepped up;
    // confirm tests the floor itself.
    if (!v || *v < 0 || *v > limits(axis).ceiling)
        return std::nullopt;
    return v;
}

SizeDialogCommands::SizeDialogCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context) {}

QString SizeDialogCommands::fieldText(Axis axis) const {
    const DialogState& d = m_context->state.dialogs;
    return axis == Axis::Column ? d.dialogWidthText() : d.dialogHeightText();
}

void SizeDialogCommands::setFieldText(Axis axis, const QString& text) {
    auto action = m_context->state.action();
    DialogState& d = m_context->state.dialogs;
    (axis == Axis::Column ? d.dialogWidthText : d.dialogHeightText) = text;
}

std::optional<double> SizeDialogCommands::storedSize(Axis axis) const {
    const EditorState& s = m_context->state;
    const QMap<int, double>& sizes = axis == Axis::Column ? s.view.columnWidths() : s.view.rowHeights();
    const int index = axis == Axis::Column ? s.dialogs.dialogColumnIndex() : s.dialogs.dialogRowIndex();
    const auto found = sizes.constFind(index);
    // An entry that is not finite counts as missing, and callers pick their own fallback.
    if (found == sizes.constEnd() || !std::isfinite(*found))
        return std::nullopt;
    return *found;
}

QString SizeDialogCommands::placeholder(Axis axis) const {
    return wholePoints(storedSize(axis).value_or(limits(axis).autoFit)) + QStringLiteral(" pt");
}

void SizeDialogCommands::stepDown(Axis axis) {
    const Limits l = limits(axis);
    const std::optional<double> v = readSize(fieldText(axis), axis);
    if (v && *v > l.floor)
        setFieldText(axis, wholePoints(std::trunc(*v) - l.step));
}

void SizeDialogCommands::stepUp(Axis axis) {
    const Limits l = limits(axis);
    std::optional<double> v = readSize(fieldText(axis), axis);
    // An empty, unreadable or too large text continues from the stored size; with neither, the
    // field stays as it is.
    if (!v)
        v = storedSize(axis);
    // Both sides are whole, so the field gets whole points: a row at 408 steps to 409, not 410.
    if (v)
        setFieldText(axis, wholePoints(qMin(std::trunc(*v) + l.step, std::trunc(l.ceiling))));
}

QString SizeDialogCommands::protectionRefusal(Axis axis) const {
    const CellAccess access(*m_context);
    if (!access.hasActiveSheet())
        return {};
    const bool column = axis == Axis::Column;
    const int index = column ? m_context->state.dialogs.dialogColumnIndex() : m_context->state.dialogs.dialogRowIndex();
    if (SheetProtection::allowsResizing(access.activeSheet(), column, index))
        return {};
    return column ? QStringLiteral("The sheet is protected: its column widths cannot be changed.")
                  : QStringLiteral("The sheet is protected: its row heights cannot be changed.");
}

QString SizeDialogCommands::confirm(Axis axis) {
    const QString text = fieldText(axis);
    if (text.isEmpty())
        return {};
    const Limits l = limits(axis);
    const std::optional<double> v = readSize(text, axis);
    // A row text of "7" passes readSize but is under the floor of 10, so it gets "Enter a height
    // from 10 to 409 points."
    if (!v || *v < l.floor)
        return QStringLiteral("Enter a %1 from %2 to %3 points.")
            .arg(axis == Axis::Column ? QStringLiteral("width") : QStringLiteral("height"), wholePoints(l.floor),
                 wholePoints(l.ceiling));
    if (const QString refusal = protectionRefusal(axis); !refusal.isEmpty())
        return refusal;
    // The size is stored as typed, fraction included; only the displayed texts are cut to whole
    // points.
    store(axis, *v);
    return {};
}

QString SizeDialogCommands::autoFit(Axis axis) {
    if (const QString refusal = protectionRefusal(axis); !refusal.isEmpty())
        return refusal;
    // No cell content is measured: the fixed default becomes the entry, replacing an earlier size.
    store(axis, limits(axis).autoFit);
    return {};
}

// The view's map is updated first, because the write-back is handed only the index and not the
// size.
void SizeDialogCommands::store(Axis axis, double points) {
    EditorContext& ctx = *m_context;
    auto action = ctx.state.action();
    const bool column = axis == Axis::Column;
    const int index = column ? ctx.state.dialogs.dialogColumnIndex() : ctx.state.dialogs.dialogRowIndex();
    (column ? ctx.state.view.columnWidths : ctx.state.view.rowHeights)
        .update([&](QMap<int, double>& sizes) { sizes.insert(index, points); });
    SheetViewWriteBack writeBack(m_context);
    if (column)
        writeBack.keepColumnWidth(index);
    else
        writeBack.keepRowHeight(index);
}
