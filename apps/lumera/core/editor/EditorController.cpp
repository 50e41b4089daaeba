#include "EditorController.h"

#include "DocumentBinding.h"

EditorController::EditorController(DocumentBinding& binding, EditorUndo* undo, QSettings* preferences,
                                   const QLocale& locale, QObject* parent)
    : QObject(parent), m_state(new EditorState(preferences, this)),
      m_context(std::make_shared<EditorContext>(*m_state, binding, undo, locale)), m_access(*m_context),
      m_values(m_context), m_functions(m_context), m_fillHandle(m_context), m_navigation(m_context) {
    binding.attach(&m_state->batch());
}

EditorController::~EditorController() {
    m_context->binding.attach(nullptr);
}
