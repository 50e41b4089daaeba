/*
 * Defines the editor's logging category; messages below warning level stay off until enabled.
 */
#include "editor/EditorLog.h"

Q_LOGGING_CATEGORY(lcEditor, "lumera.editor", QtWarningMsg)
