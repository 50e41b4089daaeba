#include "editor/EditorState.h"

#include "editor/EditorActionTable.h"
#include "editor/Preferences.h"

#include <algorithm>

EditorState::EditorState(Preferences* preferences, QObject* parent)
    : QObject(parent), m_preferences(preferences ? preferences : &Preferences::shared()) {
    registration.finish();
    batch().setSettledHandler([this] { emit settled(); });

    typingTimer.setSingleShot(true);
    typingTimer.setInterval(1500);
    connect(&typingTimer, &QTimer::timeout, this, [this] { editing.isTyping = false; });

    {
        auto scope = action();
        view.selectedFont = m_preferences->fallbackFontFamily();
        // A stored value out of range is the nearest one allowed.
        view.zoomLevel = std::clamp(double(m_preferences->defaultZoom()) / 100.0, EditorActionTable::minimumZoom,
                                     EditorActionTable::maximumZoom);
        view.defaultColumnWidth =
            std::clamp(m_preferences->defaultColumnWidth(), minimumColumnWidth, maximumColumnWidth);
    }
    reloadPreferences();
    view.gridLineColorHex.onChange(this, [this] { m_preferences->setGridLineColorHex(view.gridLineColorHex()); });
    view.toolbarFadeEnabled.onChange(this,
                                     [this] { m_preferences->setFadeToolbarWhileTyping(view.toolbarFadeEnabled()); });
    connect(m_preferences, &Preferences::changed, this, [this](const QString& key) {
        if (key == Preferences::gridLineColorHexKey || key == Preferences::fadeToolbarWhileTypingKey ||
            key == Preferences::showGridLinesKey || key == Preferences::showRowColHeadersKey)
            reloadPreferences();
    });
}

EditorState::~EditorState() = default;

void EditorState::reloadPreferences() {
    auto scope = action();
    view.gridLineColorHex = m_preferences->gridLineColorHex();
    view.toolbarFadeEnabled = m_preferences->fadeToolbarWhileTyping();
    view.showGridLines = m_preferences->showGridLines();
    view.showRowColHeaders = m_preferences->showRowColHeaders();
}
