/*
 * Asks, in a modal message box, whether a command should take the whole block of data or just the
 * selected cells. install() stores a callback in the editor state; when the editor calls it, ask()
 * builds the box, waits for the click and turns the button into an answer.
 */
#include "app/DataBesidePrompt.h"

#include "dialogs/WindowQuestion.h"
#include "editor/EditorState.h"
#include "tools/ToolInput.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace DataBesidePrompt {

namespace {

// Free functions have no tr() of their own, so the translation context is named here.
QString tr(const char* text) {
    return QCoreApplication::translate("DataBesidePrompt", text);
}

DataBesideAnswer ask(QWidget* window, const QRect& selection, const QRect& block) {
    QMessageBox box(window);
    box.setObjectName(QStringLiteral("dataBesideQuestion"));
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(tr("Data Next to the Selection"));
    box.setText(tr("There is data next to the selected cells."));
    // %1 is the block and %2 the selection, in the order of the arguments below.
    box.setInformativeText(tr("Expand the selection to %1, so that every line moves whole, or continue with the "
                              "selected cells (%2) only?")
                               .arg(ToolInput::rangeText(block), ToolInput::rangeText(selection)));
    QPushButton* expand = box.addButton(tr("Expand Selection"), QMessageBox::AcceptRole);
    expand->setObjectName(QStringLiteral("expandSelection"));
    QPushButton* keep = box.addButton(tr("Current Selection"), QMessageBox::ActionRole);
    keep->setObjectName(QStringLiteral("currentSelection"));
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(expand);
    box.setEscapeButton(cancel);
    WindowQuestion::exec(box);
    if (box.clickedButton() == expand)
        return DataBesideAnswer::Extend;
    if (box.clickedButton() == keep)
        return DataBesideAnswer::Selection;
    // Whatever is neither of the two choices counts as Cancel, Escape included.
    return DataBesideAnswer::Cancel;
}

} // namespace

void install(EditorState& state, QWidget* window) {
    // The callback may outlive the window: the guarded pointer then reads null, and the box comes
    // up without a parent.
    state.answerDataBeside = [guard = QPointer<QWidget>(window)](const QRect& selection, const QRect& block) {
        return ask(guard.data(), selection, block);
    };
}

} // namespace DataBesidePrompt
