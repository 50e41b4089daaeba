#include "app/FormulaBar.h"

#include "app/FloatingNote.h"

#include "editor/EditorController.h"
#include "editor/FormulaEntryRule.h"
#include "editor/KeyEventPress.h"
#include "editor/WindowedLineEdit.h"
#include "grid/GridPainter.h"
#include "themes/PaletteBinding.h"
#include "themes/SuiteTheme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextCursor>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

QFont monospaced(int size) {
    QFont font(QStringLiteral("monospace"), size);
    font.setStyleHint(QFont::Monospace);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

} // namespace

FormulaBar::FormulaBar(EditorController* editor, QWidget* parent) : QWidget(parent), m_editor(editor) {
    setObjectName(QStringLiteral("formulaBar"));
    setAccessibleName(tr("Formula bar"));
    setMinimumHeight(32);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);

    m_nameBox = new QLineEdit(this);
    m_nameBox->setObjectName(QStringLiteral("nameBox"));
    m_nameBox->setPlaceholderText(QStringLiteral("A1"));
    m_nameBox->setFont(monospaced(12));
    m_nameBox->setAlignment(Qt::AlignCenter);
    m_nameBox->setMinimumWidth(60);
    m_nameBox->setMaximumWidth(80);
    m_nameBox->setAccessibleName(tr("Cell reference"));
    m_nameBox->setAccessibleDescription(tr("Type a cell like B12, a range like A1:B3 or a defined name and press Return to select it"));
    m_nameBox->installEventFilter(this);
    row->addWidget(m_nameBox, 0, Qt::AlignTop);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedSize(1, 16);
    // A light rule, not a dark one that reads as a text caret beside the name box.
    PaletteBinding::bind(divider, QPalette::WindowText, SuiteTheme::dividerColor());
    row->addWidget(divider, 0, Qt::AlignTop | Qt::AlignVCenter);

    m_fx = new QToolButton(this);
    m_fx->setObjectName(QStringLiteral("insertFunctionButton"));
    m_fx->setText(QStringLiteral("fx"));
    QFont fxFont = monospaced(13);
    fxFont.setBold(true);
    fxFont.setItalic(true);
    m_fx->setFont(fxFont);
    m_fx->setAutoRaise(true);
    m_fx->setToolTip(tr("Insert Function"));
    m_fx->setAccessibleName(tr("Insert Function"));
    m_fx->setAccessibleDescription(tr("Opens function insertion helper for building formulas"));
    connect(m_fx, &QToolButton::clicked, this, [this] {
        auto action = m_editor->state().action();
        m_editor->state().functions.showInsertFunction = true;
    });
    row->addWidget(m_fx, 0, Qt::AlignTop);

    m_field = new WindowedLineEdit(this);
    m_field->setObjectName(QStringLiteral("formulaField"));
    m_field->setFont(monospaced(12));
    m_field->setAccessibleName(tr("Formula bar"));
    m_field->setAccessibleDescription(tr("Edit cell formula or value, press Return to apply"));
    m_field->installEventFilter(this);
    connect(m_field, &WindowedLineEdit::wholeTextEdited, this, [this](const QString& whole) {
        auto action = m_editor->state().action();
        m_editor->state().editing.formulaBarText = whole;
    });
    connect(m_field, &QLineEdit::returnPressed, this, &FormulaBar::commitFormula);
    row->addWidget(m_field, 1, Qt::AlignTop);

    m_expanded = new QPlainTextEdit(this);
    m_expanded->setObjectName(QStringLiteral("expandedFormulaEditor"));
    m_expanded->setFont(monospaced(12));
    m_expanded->setMinimumHeight(60);
    m_expanded->setMaximumHeight(120);
    m_expanded->setFrameShape(QFrame::NoFrame);
    m_expanded->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_expanded->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_expanded->setAccessibleName(tr("Formula editor"));
    m_expanded->setAccessibleDescription(tr("Edit cell formula or value, press Return to apply"));
    m_expanded->installEventFilter(this);
    connect(m_expanded, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_expanded->toPlainText();
        if (text == m_expandedPart.shown())
            return;
        auto action = m_editor->state().action();
        m_editor->state().editing.formulaBarText = m_expandedPart.edit(text);
    });
    row->addWidget(m_expanded, 1, Qt::AlignTop);

    m_expand = new QToolButton(this);
    m_expand->setObjectName(QStringLiteral("expandButton"));
    m_expand->setAutoRaise(true);
    m_expand->setFixedSize(20, 20);
    connect(m_expand, &QToolButton::clicked, this, [this] {
        auto action = m_editor->state().action();
        m_editor->state().editing.formulaBarExpanded = !m_editor->state().editing.formulaBarExpanded();
    });
    row->addWidget(m_expand, 0, Qt::AlignTop);

    EditorState& s = m_editor->state();
    s.editing.formulaBarText.onChange(this, [this] {
        showState();
        FormulaEntryRule::textChanged(m_editor->state());
    });
    s.editing.editingCell.onChange(this, [this] { FormulaEntryRule::editingCellChanged(m_editor->state()); });
    s.editing.nameBoxText.onChange(this, [this] { showState(); });
    s.editing.nameBoxEditing.onChange(this, [this] { showState(); });
    s.editing.formulaBarExpanded.onChange(this, [this] { showState(); });
    s.selection.selectedCell.onChange(this, [this] {
        if (m_editor->state().selection.selectedCell())
            loadSelectedCell();
    });
    s.selection.activeSheetIndex.onChange(this, [this] {
        followEditedSheet();
        reloadFromSelection();
    });
    s.editing.editingCell.onChange(this, [this] {
        if (m_editor->state().editing.editingCell())
            return;
        releaseKeyboard();
        // An entry ended by a command (a jump, a dialog, Find): the bar shows
        // the current cell's content again.
        reloadFromSelection();
    });
    connect(&m_editor->binding(), &DocumentBinding::changed, this, [this] { reloadFromSelection(); });
    showState();
}

QString FormulaBar::selectionLabel() const {
    const OptionalAddress cell = m_editor->state().selection.selectedCell();
    return cell ? LumeraDocument::cellLabel(cell->col, cell->row) : QStringLiteral("A1");
}

void FormulaBar::loadSelectedCell() {
    EditorState& s = m_editor->state();
    const OptionalAddress address = s.selection.selectedCell();
    if (!address)
        return;
    auto action = s.action();
    const Cell cell = m_editor->access().cellAt(*address);
    // The text being typed belongs to the cell being edited, whatever cell
    // is current meanwhile.
    if (!s.editing.editingCell())
        s.editing.formulaBarText = cell.hasFormula() ? u'=' + cell.formula() : cell.value();
    // Only the font picker applies a font; selecting just shows the one the
    // cell is drawn in (the workbook's for a cell without one of its own).
    s.view.selectedFont = GridPainter::drawnFamily(cell.format(), m_editor->binding().document().defaultFontName);
    if (!s.editing.nameBoxEditing())
        s.editing.nameBoxText = selectionLabel();
}

void FormulaBar::reloadFromSelection() {
    if (m_editor->state().editing.editingCell() || m_field->hasFocus() || m_expanded->hasFocus())
        return;
    loadSelectedCell();
}

void FormulaBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        reloadFromSelection();
    }
}

bool FormulaBar::eventFilter(QObject* watched, QEvent* event) {
    if (!m_editor)
        return QWidget::eventFilter(watched, event);
    if (watched == m_nameBox) {
        if (event->type() == QEvent::MouseButtonPress && !m_editor->state().editing.nameBoxEditing()) {
            {
                auto action = m_editor->state().action();
                m_editor->state().editing.nameBoxEditing = true;
                m_editor->state().editing.nameBoxText = selectionLabel();
            }
            m_nameBox->setText(selectionLabel());
            // The first click selects the whole text, so what is typed
            // replaces it; later clicks place the cursor.
            m_nameBox->setFocus(Qt::MouseFocusReason);
            m_nameBox->selectAll();
            return true;
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                commitNameBox();
                return true;
            }
            if (key == Qt::Key_Escape) {
                endNameBoxEditing();
                emit keyboardReleased();
                return true;
            }
            // Typing into the name box starts its editing as a click does.
            if (!m_editor->state().editing.nameBoxEditing()) {
                auto action = m_editor->state().action();
                m_editor->state().editing.nameBoxEditing = true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            endNameBoxEditing();
        }
    } else if ((watched == m_field || watched == m_expanded) && event->type() == QEvent::KeyPress) {
        if (typedInBar(*static_cast<QKeyEvent*>(event)))
            return true;
    }
    if (watched == m_expanded && event->type() == QEvent::FocusIn)
        holdWholeText();
    if (watched == m_field) {
        if (event->type() == QEvent::MouseButtonPress)
            FormulaEntryRule::formulaFieldClicked(m_editor->state());
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            auto action = m_editor->state().action();
            m_editor->state().editing.formulaBarFocused = event->type() == QEvent::FocusIn;
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

} // namespace

bool FormulaBar::typedInBar(const QKeyEvent& event) {
    if (isModifierKey(event.key()))
        return false;
    EditorState& s = m_editor->state();
    if (!s.editing.editingCell()) {
        // A key in the bar edits the selected cell with the bar's text, so the
        // editor's keys leave the text's own keys to the field.
        if (!s.selection.selectedCell())
            return false;
        auto action = s.action();
        s.editing.editingCell = s.selection.selectedCell();
    }
    if (event.key() == Qt::Key_Escape && event.modifiers() == Qt::NoModifier) {
        cancelEdit();
        return true;
    }
    return m_editor->keys().handleKeyPress(keyPressFromEvent(event)) == KeyResult::Handled;
}

void FormulaBar::cancelEdit() {
    m_editor->values().cancelEdit();
    loadSelectedCell();
}

void FormulaBar::followEditedSheet() {
    const EditorState& s = m_editor->state();
    const QUuid edited = s.editing.editingSheetId();
    if (!s.editing.editingCell() || edited.isNull() || !m_editor->access().hasActiveSheet() ||
        m_editor->access().activeSheet().id == edited)
        return;
    QWidget* field = s.editing.formulaBarExpanded() ? static_cast<QWidget*>(m_expanded) : m_field;
    if (field->hasFocus())
        return;
    m_holdsGridEdit = true;
    field->setFocus(Qt::OtherFocusReason);
    // The caret stays where the edit had it: before the text kept behind what
    // is pointed next, else at the end.
    const QString& whole = s.editing.formulaBarText();
    const QString& tail = s.editing.pointedRefTail();
    const qsizetype caret = whole.endsWith(tail) ? whole.size() - tail.size() : whole.size();
    if (field == m_field) {
        m_field->setWholeCaret(caret);
    } else {
        holdWholeText();
        QTextCursor at = m_expanded->textCursor();
        at.setPosition(int(std::clamp<qsizetype>(caret - m_expandedPart.start(), 0, m_expanded->toPlainText().size())));
        m_expanded->setTextCursor(at);
    }
}

void FormulaBar::releaseKeyboard() {
    if (!std::exchange(m_holdsGridEdit, false))
        return;
    if (m_field->hasFocus() || m_expanded->hasFocus())
        emit keyboardReleased();
}

void FormulaBar::endNameBoxEditing() {
    auto action = m_editor->state().action();
    m_editor->state().editing.nameBoxEditing = false;
    m_editor->state().editing.nameBoxText = selectionLabel();
    m_nameBox->setText(selectionLabel());
}

void FormulaBar::commitNameBox() {
    EditorState& s = m_editor->state();
    QString refusal;
    {
        auto action = s.action();
        refusal = m_editor->navigation().goTo(m_nameBox->text());
        if (!refusal.isEmpty()) {
            if (!m_nameBoxNote)
                m_nameBoxNote = new FloatingNote(window());
            m_nameBoxNote->setObjectName(QStringLiteral("nameBoxNote"));
            m_nameBoxNote->showAt(refusal, m_nameBox->mapTo(window(), QPoint(0, m_nameBox->height() + 2)), 4000);
        } else if (m_nameBoxNote) {
            m_nameBoxNote->hide();
        }
        s.editing.nameBoxEditing = false;
        s.editing.nameBoxText = selectionLabel();
        m_nameBox->setText(selectionLabel());
    }
    // Once the views have the new selection: the grid shows it and takes the
    // keyboard, so the next typing goes into the cell. A refusal leaves the
    // text here to be corrected, unless the cell's entry was what refused:
    // the keyboard then goes back to that entry.
    if (refusal.isEmpty())
        emit jumped();
    else if (s.editing.editingCell())
        emit keyboardReleased();
}

void FormulaBar::commitFormula() {
    EditorState& s = m_editor->state();
    const OptionalAddress cell = s.editing.editingCell() ? s.editing.editingCell() : s.selection.selectedCell();
    // A refused entry keeps its edit, to be corrected.
    if (cell && !m_editor->values().commitEdit(*cell, s.editing.formulaBarText()))
        return;
    // The edit the bar started ends with its commit; one it took over from
    // the in-cell field moves on down, as Return there does.
    const bool fromGrid = m_holdsGridEdit;
    auto action = s.action();
    s.editing.editingCell = std::nullopt;
    if (fromGrid) {
        // On as Return goes when nothing is typed: down, or round a selected range.
        KeyPress press;
        press.key = Qt::Key_Return;
        m_editor->keys().handleKeyPress(press);
    }
}

qsizetype FormulaBar::glance(const QWidget* field, const QString& whole) {
    // The bar's font is monospaced: a character is about one digit wide (twice
    // for a wide one); a few times what the field's box holds leaves room for
    // characters narrower than that.
    const QFontMetricsF metrics(field->font());
    const double digit = std::max(1.0, metrics.horizontalAdvance(u'0'));
    const double lines = std::max(1.0, std::ceil(field->height() / std::max(1.0, metrics.lineSpacing())));
    const double most = 4.0 * lines * std::max(field->width(), 400) / digit;
    return std::min<qsizetype>(whole.size(), qsizetype(std::min(most, double(TextFieldPart::kShown))));
}

void FormulaBar::holdWholeText() {
    // What the expanded editor showed while the user typed elsewhere becomes
    // the text whole (a long one its head) as it takes the keyboard, the
    // caret and the view kept where they were.
    const TextFieldPart whole(m_expandedPart.whole(), TextFieldPart::Side::Head);
    if (m_expandedPart.start() == whole.start() && m_expanded->toPlainText().size() == whole.shown().size())
        return;
    const qsizetype at = m_expandedPart.start() + m_expanded->textCursor().position();
    const int scrolled = m_expanded->verticalScrollBar()->value();
    const bool sameStart = m_expandedPart.start() == whole.start();
    m_expandedPart = whole;
    m_expanded->setPlainText(whole.shown());
    QTextCursor cursor = m_expanded->textCursor();
    cursor.setPosition(int(std::clamp<qsizetype>(at, 0, whole.shown().size())));
    m_expanded->setTextCursor(cursor);
    if (sameStart)
        m_expanded->verticalScrollBar()->setValue(scrolled);
}

std::optional<qsizetype> FormulaBar::caret() const {
    if (m_field->hasFocus())
        return m_field->wholeCaret();
    if (m_expanded->hasFocus())
        return m_expandedPart.start() + m_expanded->textCursor().position();
    return std::nullopt;
}

void FormulaBar::showState() {
    const EditingState& e = m_editor->state().editing;
    const QString& whole = e.formulaBarText();
    // Pointed inside the formula: the caret stands after the reference.
    const qsizetype caret = whole.size() - e.pointedRefTail().size();
    const bool inside = !e.pointedRefTail().isEmpty() && whole.endsWith(e.pointedRefTail());
    const bool expanded = e.formulaBarExpanded();
    // Take a text only when it differs, so the caret stays where it is. The
    // field holds a window of a long text around its caret, so a key typed
    // there or in the cell costs the same whatever the text's length.
    if (m_field->wholeText() != whole) {
        m_field->setWholeText(whole);
        if (inside)
            m_field->setWholeCaret(caret);
    }
    // The expanded editor follows the text while it shows; with the
    // keyboard it holds the text whole (a long one its head).
    if (expanded && (m_expandedPart.whole() != whole || m_expanded->toPlainText() != m_expandedPart.shown())) {
        if (m_expanded->hasFocus())
            m_expandedPart = TextFieldPart(whole, TextFieldPart::Side::Head);
        else if (inside)
            m_expandedPart = TextFieldPart::around(whole, caret, glance(m_expanded, whole));
        else
            m_expandedPart = TextFieldPart(whole, TextFieldPart::Side::Head, glance(m_expanded, whole));
        m_expanded->setPlainText(m_expandedPart.shown());
        if (inside && caret >= m_expandedPart.start() && caret - m_expandedPart.start() <= m_expandedPart.shown().size()) {
            QTextCursor at = m_expanded->textCursor();
            at.setPosition(int(caret - m_expandedPart.start()));
            m_expanded->setTextCursor(at);
        }
    }
    if (m_nameBox->text() != e.nameBoxText())
        m_nameBox->setText(e.nameBoxText());
    m_nameBox->setStyleSheet(e.nameBoxEditing() ? QStringLiteral("QLineEdit { border: 2px solid palette(highlight); border-radius: 4px; }")
                                                : QStringLiteral("QLineEdit { border: 1px solid palette(mid); border-radius: 4px; }"));
    m_field->setVisible(!expanded);
    m_expanded->setVisible(expanded);
    m_expand->setArrowType(expanded ? Qt::UpArrow : Qt::DownArrow);
    m_expand->setToolTip(expanded ? tr("Collapse Formula Bar") : tr("Expand Formula Bar"));
    m_expand->setAccessibleName(expanded ? tr("Collapse formula bar") : tr("Expand formula bar"));
    m_expand->setAccessibleDescription(tr("Double the formula bar height for easier editing"));
}
