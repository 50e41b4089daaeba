/*
 * Shows an editor's mode, selection figures and zoom level, and writes the zoom back when the
 * slider is moved. When the state settles or the document changes, refresh() reads the values
 * again from the controller. The selection figures are kept under a key of what they depend on and
 * counted again when that key differs. A running recalculation takes another path: its text
 * replaces the mode through showMode() alone, without touching the figures.
 */
#include "app/EditorStatusBar.h"

#include "editor/EditorController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSlider>
#include <QToolButton>
#include <cmath>

namespace {
// The slider works in hundredths of the zoom level.
constexpr int zoomMin = 25;
constexpr int zoomMax = 400;
} // namespace

EditorStatusBar::EditorStatusBar(EditorController* editor, QWidget* parent) : QWidget(parent), m_editor(editor) {
    setObjectName(QStringLiteral("editorStatusBar"));
    setFixedHeight(24);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(16);
    QFont small = font();
    small.setPointSize(11);
    m_mode = new QLabel(this);
    m_mode->setObjectName(QStringLiteral("modeLabel"));
    QFont medium = small;
    medium.setWeight(QFont::Medium);
    m_mode->setFont(medium);
    // At least the given widths; wider where the system font needs it.
    m_mode->setMinimumWidth(std::max(40, m_mode->fontMetrics().horizontalAdvance(tr("Ready")) + 4));
    row->addWidget(m_mode);
    auto* stop = new QToolButton(this);
    stop->setObjectName(QStringLiteral("stopCalculationButton"));
    stop->setText(tr("Stop"));
    stop->setToolTip(tr("Stop the recalculation (Esc)"));
    stop->setFont(small);
    stop->setAutoRaise(true);
    // Stays hidden until showWorking() is given a text.
    stop->hide();
    m_stop = stop;
    connect(m_stop, &QAbstractButton::clicked, this, &EditorStatusBar::stopClicked);
    row->addWidget(m_stop);
    m_notCalculated = new QLabel(this);
    m_notCalculated->setObjectName(QStringLiteral("notCalculatedLabel"));
    m_notCalculated->setFont(small);
    m_notCalculated->setForegroundRole(QPalette::Highlight);
    m_notCalculated->hide();
    row->addWidget(m_notCalculated);
    m_selection = new QLabel(this);
    m_selection->setObjectName(QStringLiteral("selectionLabel"));
    m_selection->setFont(small);
    row->addWidget(m_selection);
    row->addStretch(1);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("zoomSlider"));
    m_slider->setRange(zoomMin, zoomMax);
    m_slider->setFixedWidth(80);
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        // Only a move of the user writes the zoom; showing the state does not.
        if (std::lround(m_editor->state().view.zoomLevel() * 100) == value)
            return;
        // Held until the lambda returns, so it spans the write below. A slider value of 125 is
        // written as the level 1.25.
        auto action = m_editor->state().action();
        m_editor->state().view.zoomLevel = value / 100.0;
    });
    row->addWidget(m_slider);
    m_zoom = new QLabel(this);
    m_zoom->setObjectName(QStringLiteral("zoomLabel"));
    m_zoom->setFont(small);
    // Room for the widest text of the slider's range, so the row does not shift when the zoom goes
    // from two digits to three.
    m_zoom->setMinimumWidth(std::max(36, m_zoom->fontMetrics().horizontalAdvance(QStringLiteral("400%")) + 4));
    m_zoom->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_zoom);

    connect(&m_editor->state(), &EditorState::settled, this, &EditorStatusBar::refresh);
    connect(&m_editor->binding(), &DocumentBinding::changed, this, [this] {
        // Must come before refresh(): the revision is part of the figures' key, and with the old
        // one an edit inside an unchanged selection would go on showing the old figures.
        ++m_documentRevision;
        // Later commands calculate what a stopped recalculation left.
        if (m_notCalculatedCount > 0)
            showNotCalculated(m_editor->context().calculators.notCalculatedCount(), m_notCalculated->toolTip());
        refresh();
    });
    refresh();
}

QString EditorStatusBar::modeText() const {
    const EditorState& s = m_editor->state();
    switch (s.editing.formulaMode()) {
    case FormulaEntryMode::Enter:
        return tr("Enter");
    case FormulaEntryMode::Point:
        return tr("Point");
    case FormulaEntryMode::Edit:
        return tr("Edit");
    case FormulaEntryMode::None:
        break;
    }
    // An entry with no formula mode still reads "Edit" while a cell is being edited.
    return s.editing.editingCell() ? tr("Edit") : tr("Ready");
}

QString EditorStatusBar::selectionText() const {
    // Typing changes neither the selection nor the document: the figures of a
    // long selection are counted once per selection and document change.
    const EditorState& s = m_editor->state();
    // The same cells get new figures after a sheet switch, a document change or a filter change,
    // because each alters the key. Anything else figuresText() comes to depend on must be added
    // here, or a stale text stays.
    const StatsKey key{s.selection.selectedCell(), s.selection.anchor(), s.selection.selectionEnd(),
                       s.selection.activeSheetIndex(),
                       m_documentRevision, m_editor->access().autoFilterOnActiveSheet(), s.view.autoFilterValues()};
    if (m_statsKey != key) {
        m_statsKey = key;
        m_statsText = figuresText();
    }
    return m_statsText;
}

QString EditorStatusBar::figuresText() const {
    const SelectionStats stats = m_editor->selectionStats();
    if (stats.sum) {
        // Two decimals, so 2.5 gives "2.50"; a figure without a value is printed as "0.00".
        const auto fixed = [](std::optional<double> v) { return QString::asprintf("%.2f", v.value_or(0)); };
        return tr("Sum: %1").arg(fixed(stats.sum)) + QStringLiteral("    ") + tr("Average: %1").arg(fixed(stats.average)) +
               QStringLiteral("    ") + tr("Count: %1").arg(stats.countA) + QStringLiteral("    ") +
               tr("Numerical Count: %1").arg(stats.count) + QStringLiteral("    ") +
               tr("Min: %1").arg(fixed(stats.min)) + QStringLiteral("    ") + tr("Max: %1").arg(fixed(stats.max));
    }
    // Cells holding texts only: how many, as COUNTA gives it.
    if (stats.countA > 1)
        return tr("Count: %1").arg(stats.countA);
    // Reached with at most one filled cell and no sum: the address is shown instead of a count,
    // with "A1" standing in when no cell is selected.
    const OptionalAddress cell = m_editor->state().selection.selectedCell();
    return tr("Cell: %1").arg(cell ? LumeraDocument::cellLabel(cell->col, cell->row) : QStringLiteral("A1"));
}

QString EditorStatusBar::zoomText() const {
    // Truncated, not rounded: 1.255 shows 125%.
    return QString::number(static_cast<long long>(m_editor->state().view.zoomLevel() * 100)) + u'%';
}

void EditorStatusBar::refresh() {
    showMode();
    m_selection->setText(selectionText());
    m_zoom->setText(zoomText());
    // Rounded and clamped for the slider, unlike the label. At a level of 1.257 the slider stands
    // at 126 and the label reads 125%; at 5.0 the slider rests at 400 and the label reads 500%.
    const int value = std::clamp(int(std::lround(m_editor->state().view.zoomLevel() * 100)), zoomMin, zoomMax);
    if (m_slider->value() != value) {
        // The valueChanged handler compares with the unclamped level, so without the block merely
        // showing a level of 5.0 would write 4.0 back to the state.
        const QSignalBlocker block(m_slider);
        m_slider->setValue(value);
    }
}

void EditorStatusBar::showNotCalculated(qsizetype count, const QString& reason) {
    // Kept for the document change handler, which asks for a new count only while this one is
    // above zero.
    m_notCalculatedCount = count;
    m_notCalculated->setVisible(count > 0);
    // The tooltip also stores the reason: the document change handler reads it back to pass it on
    // with the new count.
    m_notCalculated->setToolTip(count > 0 ? reason : QString());
    // Cleared and not just hidden, because notCalculatedText() returns the label's text. With a
    // count of 2 and the reason "Too long" the label reads "Too long  2 formulas not calculated:
    // F9 calculates them".
    if (count == 0)
        m_notCalculated->clear();
    else if (count == 1)
        m_notCalculated->setText(tr("1 formula not calculated: F9 calculates it"));
    else
        m_notCalculated->setText(
            tr("%1 formulas not calculated: F9 calculates them").arg(QLocale().toString(count)));
    // A stop the user did not ask for says why first.
    if (count > 0 && !reason.isEmpty())
        m_notCalculated->setText(reason + QStringLiteral("  ") + m_notCalculated->text());
}

QString EditorStatusBar::notCalculatedText() const {
    return m_notCalculated->text();
}

// An empty text ends the working display: the Stop button is hidden and the mode comes back.
void EditorStatusBar::showWorking(const QString& text) {
    m_stop->setVisible(!text.isEmpty());
    m_working = text;
    // Only the mode changes: the figures read the document, which is not
    // settled while a recalculation works.
    showMode();
}

void EditorStatusBar::showMode() {
    const bool active = m_editor->state().editing.formulaMode() != FormulaEntryMode::None;
    m_mode->setText(m_working.isEmpty() ? modeText() : m_working);
    // Highlighted during a formula entry or a recalculation. A plain cell edit has no formula
    // mode, so its "Edit" stays in the muted colour, as "Ready" does.
    m_mode->setForegroundRole(active || !m_working.isEmpty() ? QPalette::Highlight : QPalette::PlaceholderText);
}
