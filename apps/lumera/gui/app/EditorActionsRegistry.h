#pragma once

class LumeraEditorActions;
class QWidget;

// Finds the editor actions of the window whose editor holds keyboard focus.
// An editor window publishes its actions on its editor content; the lookup
// walks up from the focused widget to its top-level window and stops there,
// so focus in the preferences, a dialog or no window at all finds none.
namespace EditorActionsRegistry {

// `actions` are those of the editor shown in `content` (null: none).
void publish(QWidget* content, LumeraEditorActions* actions);
// The actions published on `widget` or on one of its parents up to its window.
LumeraEditorActions* of(const QWidget* widget);
// The actions of the editor holding keyboard focus, or none.
LumeraEditorActions* focused();

} // namespace EditorActionsRegistry
