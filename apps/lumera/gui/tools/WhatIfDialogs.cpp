/*
 * Registers the goal seek, solver and scenario manager dialogs with the dialog host, and offers
 * two helpers for their forms: a text field bound to editor state and a resize to the content's
 * height.
 */
#include "tools/WhatIfDialogs.h"

#include "dialogs/DialogFrame.h"
#include "dialogs/DialogHost.h"
#include "editor/EditorController.h"
#include "editor/LineEditBinding.h"
#include "tools/GoalSeekDialog.h"
#include "tools/ScenarioManagerDialog.h"
#include "tools/SolverDialog.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>

namespace WhatIfDialogs {

void registerAll(DialogHost& host, EditorController& editor) {
    // The registered functions hold this pointer and can run after registerAll returns, so the
    // editor must outlive their use.
    EditorController* e = &editor;
    host.registerContent(PresentedSheet::GoalSeek, {[e](QWidget* parent) { return new GoalSeekDialog(*e, parent); },
                                                    [e] { e->whatIf().goalSeekOnAppear(); }});
    host.registerContent(PresentedSheet::Solver,
                         {[e](QWidget* parent) { return new SolverDialog(*e, parent); }, [] {}});
    host.registerContent(PresentedSheet::ScenarioManager,
                         {[e](QWidget* parent) { return new ScenarioManagerDialog(*e, parent); },
                          [e] { e->whatIf().scenarioManagerOnAppear(); }});
}

// Uses the same binding as ToolDialogFrame::boundField, but the caller picks the font size and no
// frame is needed.
QLineEdit* boundField(EditorState& state, Observable<QString>& text, QWidget* parent, const QString& objectName,
                      const QString& placeholder, double points) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    edit->setFont(dialogFont(points));
    bindLineEdit(edit, text, state);
    return edit;
}

void fitHeight(QWidget* frame) {
    // The delay lets the caller finish its changes first. With frame as context, the call is
    // dropped if frame is destroyed before it runs.
    QTimer::singleShot(0, frame, [frame] {
        QWidget* dialog = frame->window();
        if (!dialog || dialog == frame)
            return;
        // The form sits in a scroll area, whose size hint its parents keep
        // until told: settle the layouts from the form up, then take the height.
        if (auto* scroll = frame->findChild<QScrollArea*>(QStringLiteral("toolForm")))
            scroll->updateGeometry();
        // Handling one layout request can post another for an enclosing widget, so several passes
        // let nested layouts settle.
        for (int pass = 0; pass < 4; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The width stays, while the height may shrink as well as grow.
        dialog->resize(dialog->width(), dialog->sizeHint().height());
    });
}

} // namespace WhatIfDialogs
