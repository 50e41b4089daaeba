#include "app/ValidationPrompts.h"

#include "app/FloatingNote.h"
#include "dialogs/WindowQuestion.h"
#include "editor/EditorController.h"
#include "grid/GridView.h"
#include "grid/CellTextMeasure.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScrollBar>

namespace {

constexpr int kWidestBox = 900;


// A message box is as narrow as its text: a short message left the title bar
// room for a few letters of the title and the application's name. The box is
// made wide enough for both, and for the title bar's buttons.
void keepTitleWhole(QMessageBox& box) {
    const QString shown = QGuiApplication::applicationDisplayName().isEmpty()
                              ? box.windowTitle()
                              : box.windowTitle() + QStringLiteral(" — ") + QGuiApplication::applicationDisplayName();
    QFont font = box.font();
    font.setBold(true); // title bars often draw their text bold
    const int width = QFontMetrics(font).horizontalAdvance(shown) + 160;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(std::min(width, kWidestBox), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

ValidationPrompts::ValidationPrompts(EditorController& editor, GridView* grid, QWidget* window)
    : QObject(window), m_editor(editor), m_grid(grid), m_window(window) {
    EditorState& s = editor.state();
    s.answerInvalidEntries = [this](const QList<EntryValidation::Violation>& violations) {
        return answer(violations);
    };
    // After the grid has taken the settled state, so the cell is where it shows.
    connect(&s, &EditorState::settled, this, &ValidationPrompts::showInputMessage);
    // The note follows its cell when the grid scrolls.
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { showInputMessage(); });
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { showInputMessage(); });
}

bool ValidationPrompts::answer(const QList<EntryValidation::Violation>& violations) {
    return ask(violations.first());
}

bool ValidationPrompts::ask(const EntryValidation::Violation& v) {
    QMessageBox box(m_window);
    box.setObjectName(QStringLiteral("validationAlert"));
    // The rule's texts come from the file: no more of them than the box can show.
    const QString title = CellTextMeasure::lineStart(v.title, box.font(), kWidestBox);
    const QString message = CellTextMeasure::boxStart(v.message, box.font(), kWidestBox, m_window->height());
    // The title heads the box too: a window-modal box may show no title bar.
    box.setWindowTitle(title);
    box.setText(title);
    box.setInformativeText(message);
    QMessageBox::StandardButton keep = QMessageBox::NoButton;
    switch (v.style) {
    case ValidationErrorStyle::Stop:
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case ValidationErrorStyle::Warning:
        box.setIcon(QMessageBox::Warning);
        box.setInformativeText(message + QStringLiteral("\n\n") + tr("Continue?"));
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        keep = QMessageBox::Yes;
        break;
    case ValidationErrorStyle::Information:
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        keep = QMessageBox::Ok;
        break;
    }
    // Last: the box lays itself out again as its parts are set.
    keepTitleWhole(box);
    // The keyboard goes back to the text being corrected.
    const int answer = WindowQuestion::exec(box);
    return keep != QMessageBox::NoButton && answer == keep;
}

void ValidationPrompts::showInputMessage() {
    const EditorState& s = m_editor.state();
    const OptionalAddress cell = s.selection.selectedCell();
    const DataValidationRule* rule =
        cell ? EntryValidation::ruleAt(m_editor.document(), s.selection.activeSheetIndex(), *cell) : nullptr;
    const QString title = rule ? rule->inputTitle.value_or(QString()) : QString();
    const QString message = rule ? rule->inputMessage.value_or(QString()) : QString();
    if (title.isEmpty() && message.isEmpty()) {
        if (m_note)
            m_note->hide();
        return;
    }
    if (!m_note) {
        m_note = new FloatingNote(m_grid->viewport());
        m_note->setObjectName(QStringLiteral("validationInputMessage"));
    }
    const QRectF at = m_grid->viewportRect(cell->col, cell->row, m_grid->geometry().cellRect(cell->col, cell->row));
    const QString text = title.isEmpty() ? message : message.isEmpty() ? title : title + u'\n' + message;
    m_note->showAt(text, QPoint(int(at.left()) + 8, int(at.bottom()) + 4));
}
