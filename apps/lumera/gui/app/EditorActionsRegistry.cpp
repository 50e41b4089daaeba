/*
 * Keeps no table: the actions are stored as a raw pointer in a dynamic property of a widget, and a
 * lookup reads it back while climbing through the parents.
 */
#include "app/EditorActionsRegistry.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

namespace {

constexpr const char* kProperty = "lumeraEditorActions";

} // namespace

namespace EditorActionsRegistry {

void publish(QWidget* content, LumeraEditorActions* actions) {
    content->setProperty(kProperty, QVariant::fromValue(static_cast<void*>(actions)));
}

LumeraEditorActions* of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (void* actions = w->property(kProperty).value<void*>())
            return static_cast<LumeraEditorActions*>(actions);
        // Tested after the property, so the window's own entry still counts.
        if (w->isWindow())
            break;
    }
    return nullptr;
}

LumeraEditorActions* focused() {
    return of(QApplication::focusWidget());
}

} // namespace EditorActionsRegistry
