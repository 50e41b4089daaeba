#include "EditorState.h"

#include <QSettings>

namespace {

const QString kGridLineColorKey = QStringLiteral("gridLineColorHex");
const QString kToolbarFadeKey = QStringLiteral("fadeToolbarWhileTyping");

} // namespace

EditorState::EditorState(QSettings* preferences, QObject* parent)
    : QObject(parent), m_preferences(preferences ? preferences : new QSettings()),
      m_ownsPreferences(!preferences) {
    registration.finish();
    batch().setSettledHandler([this] { emit settled(); });

    typingTimer.setSingleShot(true);
    typingTimer.setInterval(1500);
    connect(&typingTimer, &QTimer::timeout, this, [this] { editing.isTyping = false; });

    reloadPreferences();
    view.gridLineColorHex.onChange(this, [this] {
        m_preferences->setValue(kGridLineColorKey, view.gridLineColorHex());
    });
    view.toolbarFadeEnabled.onChange(this, [this] {
        m_preferences->setValue(kToolbarFadeKey, view.toolbarFadeEnabled());
    });
}

EditorState::~EditorState() {
    if (m_ownsPreferences)
        delete m_preferences;
}

void EditorState::reloadPreferences() {
    auto scope = action();
    view.gridLineColorHex = m_preferences->value(kGridLineColorKey, QStringLiteral("D2D2D7")).toString();
    view.toolbarFadeEnabled = m_preferences->value(kToolbarFadeKey, true).toBool();
}
