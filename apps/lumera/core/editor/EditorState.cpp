/*
 * Keeps the selection consistent when the current cell lies inside a range, and ties a window's
 * view settings to the stored preferences. The constructor loads the preferences first and
 * subscribes afterwards, so the initial values are not written straight back. From then on,
 * changes to the grid line colour and toolbar fading go out to the preferences, and changes made
 * there come in through reloadPreferences().
 */
#include "editor/EditorState.h"

#include "editor/EditorActionTable.h"
#include "editor/Preferences.h"

#include <algorithm>

// The recorded corner counts only while both cells still match, so the answer is right even before
// dropStaleInner() has run for a change.
OptionalAddress SelectionState::anchor() const {
    if (const std::optional<InnerCurrent>& inner = innerCurrent();
        inner && selectedCell() == inner->current && selectionEnd() == inner->end)
        return inner->anchor;
    return selectedCell();
}

void SelectionState::selectInside(const CellAddress& anchor, const CellAddress& end, const CellAddress& current) {
    const QRect range = cellSpan(anchor, end);
    const bool atColumnEdge = current.col == range.left() || current.col == range.right();
    const bool atRowEdge = current.row == range.top() || current.row == range.bottom();
    selectedCell = current;
    if (!range.contains(current.col, current.row) || (atColumnEdge && atRowEdge)) {
        // Outside, the cell alone; at a corner, the range from it to the one opposite.
        const CellAddress opposite{range.left() + range.right() - current.col, range.top() + range.bottom() - current.row};
        const bool alone = !range.contains(current.col, current.row) || opposite == current;
        selectionEnd = alone ? OptionalAddress() : OptionalAddress(opposite);
        innerCurrent = std::nullopt;
        return;
    }
    selectionEnd = end;
    innerCurrent = InnerCurrent{anchor, current, end};
}

void SelectionState::currentToAnchor() {
    selectedCell = anchor();
    innerCurrent = std::nullopt;
}

void SelectionState::dropStaleInner() {
    if (const std::optional<InnerCurrent>& inner = innerCurrent();
        inner && (selectedCell() != inner->current || selectionEnd() != inner->end))
        innerCurrent = std::nullopt;
}

EditorState::EditorState(Preferences* preferences, QObject* parent)
    : QObject(parent), m_preferences(preferences ? preferences : &Preferences::shared()) {
    // All properties are built by now, so registration closes before the first of them is set.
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
    // Either cell changing can end the inner position, so both are watched.
    selection.selectedCell.onChange(this, [this] { selection.dropStaleInner(); });
    selection.selectionEnd.onChange(this, [this] { selection.dropStaleInner(); });
    view.gridLineColorHex.onChange(this, [this] { m_preferences->setGridLineColorHex(view.gridLineColorHex()); });
    view.toolbarFadeEnabled.onChange(this,
                                     [this] { m_preferences->setFadeToolbarWhileTyping(view.toolbarFadeEnabled()); });
    // Grid line visibility and headers are only read here, not written back. Zoom and column width
    // are left out, so an open window keeps its own.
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
