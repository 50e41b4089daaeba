/*
 * Provides a window for writing a JavaScript macro, running it and reading its output. The script
 * lives in the editor's macro state: typing copies it there, and changes from elsewhere are copied
 * back into the text field. Running goes through run(), reached from the confirm button and from
 * two shortcuts, and blocks the window while the editor executes the macro. Output and the running
 * flag return through change callbacks, which redraw the output panel and decide whether Run is
 * enabled. The editor must outlive the dialog, which keeps a reference to it.
 */
#include "tools/MacroEditorDialog.h"

#include "dialogs/DialogHost.h"
#include "editor/EditorController.h"
#include "themes/SuiteTheme.h"
#include "tools/MacroOutputView.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kScriptMinHeight = 220;

// Writes a colour for use in a style sheet, with its own alpha multiplied by opacity and scaled to
// 0–255. An opaque colour at opacity 0.5 gives 127.5, which is rounded to 128.
QString rgba(QColor colour, double opacity = 1.0) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(qRound(colour.alphaF() * opacity * 255));
}

struct ApiRow {
    const char* signature;
    const char* description;
};
// Help text for the reader only. The table is built by walking this array, so a row added here
// appears without further changes, but it does not add a function to the macro engine.
const ApiRow kApi[] = {
    {"cell(\"A1\")", "Read cell value by reference"},
    {"setRef(\"A1\", value)", "Write value to cell"},
    {"num(\"A1\")", "Read as number (0 if not numeric)"},
    {"getCell(col, row)", "Read by 0-based col-row index"},
    {"setCell(col, row, value)", "Write by 0-based col-row index"},
    {"getRange(sc, sr, ec, er)", "Read 2D range as string array"},
    {"recalculate()", "Recalculate all formulas"},
    {"console.log(msg)", "Print to output panel"},
    {"colIndex(\"B\")", "Column letter to 0-based index"},
};

// The API reference rows, one signature and description per row.
QWidget* apiTable(QWidget* parent) {
    auto* table = new QWidget(parent);
    table->setObjectName(QStringLiteral("macroApiTable"));
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 4, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    // The first column is at least 220 wide so that the descriptions line up; the second takes the
    // spare width.
    grid->setColumnMinimumWidth(0, 220);
    grid->setColumnStretch(1, 1);
    // The colours are resolved here and written into the labels' style sheets as plain numbers.
    const QColor accent = SuiteTheme::accentBlue().resolve(parent);
    const QColor secondary = SuiteTheme::textSecondary().resolve(parent);
    int row = 0;
    for (const ApiRow& api : kApi) {
        auto* signature = new QLabel(QString::fromUtf8(api.signature), table);
        auto* description = new QLabel(QString::fromUtf8(api.description), table);
        for (QLabel* label : {signature, description}) {
            label->setFont(dialogMonospacedFont(10));
            // Lets the user select a signature with the mouse and copy it into the script.
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        }
        signature->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(accent)));
        description->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(secondary)));
        grid->addWidget(signature, row, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(description, row, 1, Qt::AlignLeft | Qt::AlignTop);
        ++row;
    }
    return table;
}

} // namespace

MacroEditorDialog::MacroEditorDialog(EditorController& editor, QWidget* parent)
    : ToolDialogFrame(tr("Macro Editor"), tr("Write and run JavaScript macros to automate spreadsheet tasks."), 0, 0,
                      parent),
      m_editor(editor), m_script(new QPlainTextEdit(form())), m_output(new MacroOutputView(form())),
      m_status(hint(QString(), form())) {
    EditorState& state = editor.state();
    MacroState& macros = state.macros;
    setGaps(12, 16);
    // Edits reach the state as they are typed, so leaving the dialog discards nothing and the
    // button reads as closing, not cancelling.
    cancelButton()->setText(tr("Close"));
    const QColor secondary = SuiteTheme::textSecondary().resolve(this);
    const QColor separator = palette().color(QPalette::Mid);
    const QColor base = palette().color(QPalette::Base);

    // Header: the macro picker (one untitled macro for now) and the language badge.
    auto* picker = new QComboBox(this);
    picker->setObjectName(QStringLiteral("macroPicker"));
    picker->addItem(tr("Untitled"));
    picker->setFont(dialogFont(10));
    picker->setFixedWidth(100);
    addHeaderAccessory(picker);
    auto* badge = new QLabel(QStringLiteral("JavaScript"), this);
    badge->setObjectName(QStringLiteral("macroBadge"));
    badge->setFont(dialogFont(10, QFont::Medium));
    badge->setStyleSheet(QStringLiteral("QLabel#macroBadge { color: %1; background: %2; border-radius: 4px;"
                                        " padding: 2px 6px; }")
                             .arg(rgba(secondary), rgba(secondary, 0.1)));
    addHeaderAccessory(badge);

    // The script.
    m_script->setObjectName(QStringLiteral("macroScript"));
    m_script->setFont(dialogMonospacedFont(12));
    m_script->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A tab is as wide as four spaces of the script's font, so this has to follow setFont.
    m_script->setTabStopDistance(4 * QFontMetricsF(m_script->font()).horizontalAdvance(u' '));
    m_script->setMinimumHeight(kScriptMinHeight);
    m_script->setStyleSheet(QStringLiteral("QPlainTextEdit#macroScript { background: %1; border: 1px solid %2;"
                                           " border-radius: 6px; padding: 8px; }")
                                .arg(rgba(base), rgba(separator)));
    // The stored script is loaded before textChanged is connected; otherwise loading it would
    // write it straight back to the state.
    m_script->setPlainText(macros.macroScript());
    // Unlike textEdited on a line edit, textChanged also fires when code sets the text, which is
    // why the macroScript callback below blocks signals.
    connect(m_script, &QPlainTextEdit::textChanged, this, [this, &state, &macros] {
        auto action = state.action();
        macros.macroScript = m_script->toPlainText();
    });
    // Spare height is split 3 to 2 between the script and the output section, which is added with
    // a stretch of 2.
    formLayout()->addWidget(m_script, 3);

    // API reference, folded on each opening.
    auto* api = new QVBoxLayout;
    api->setContentsMargins(0, 10, 0, 0);
    api->setSpacing(0);
    auto* disclose = new QToolButton(form());
    disclose->setObjectName(QStringLiteral("macroApiToggle"));
    disclose->setText(tr("API Reference"));
    disclose->setCheckable(true);
    disclose->setAutoRaise(true);
    disclose->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclose->setArrowType(Qt::RightArrow);
    disclose->setFont(dialogFont(11));
    disclose->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }").arg(rgba(secondary)));
    QWidget* table = apiTable(form());
    // Hidden to match the unchecked button; toggled fires only on a change, so it would not set
    // this starting state.
    table->hide();
    connect(disclose, &QToolButton::toggled, this, [disclose, table](bool open) {
        disclose->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        table->setVisible(open);
    });
    api->addWidget(disclose, 0, Qt::AlignLeft);
    api->addWidget(table);
    formLayout()->addLayout(api);

    // Output.
    auto* out = new QVBoxLayout;
    out->setContentsMargins(0, 10, 0, 0);
    out->setSpacing(4);
    auto* outHeader = new QHBoxLayout;
    outHeader->setSpacing(8);
    outHeader->addWidget(caption(tr("Output"), form()));
    m_status->setObjectName(QStringLiteral("macroStatus"));
    // The status shares one line with the output header, so it must not wrap; the same holds for
    // the dropped-lines note.
    m_status->setWordWrap(false);
    m_status->hide();
    outHeader->addWidget(m_status);
    outHeader->addStretch(1);
    QLabel* dropped = hint(QString(), form());
    dropped->setObjectName(QStringLiteral("macroDropped"));
    dropped->setWordWrap(false);
    outHeader->addWidget(dropped);
    auto* clear = new QPushButton(tr("Clear Output"), form());
    clear->setObjectName(QStringLiteral("macroClearOutput"));
    clear->setFont(dialogFont(10));
    clear->setAutoDefault(false);
    connect(clear, &QPushButton::clicked, this, [&editor] { editor.macros().clearOutput(); });
    outHeader->addWidget(clear);
    out->addLayout(outHeader);
    m_output->setMinimumHeight(100);
    m_output->setStyleSheet(QStringLiteral("MacroOutputView { background: %1; border: 1px solid %2;"
                                           " border-radius: 6px; }")
                                .arg(rgba(base, 0.5), rgba(separator)));
    out->addWidget(m_output, 1);
    formLayout()->addLayout(out, 2);

    // Run: drawn as the default button but reached by Ctrl+Return only; plain
    // Return belongs to the script (keyPressEvent keeps it from the dialog).
    QPushButton* runButton = addConfirmButton(tr("Run"));
    runButton->setToolTip(tr("Run the macro (%1)").arg(QKeySequence(Qt::CTRL | Qt::Key_Return).toString(
        QKeySequence::NativeText)));
    // Confirming runs the macro here and leaves the dialog open, so the output can be read and the
    // script run again.
    connect(this, &DialogFrame::confirmed, this, &MacroEditorDialog::run);
    // Qt treats the main Return key and the keypad's Enter as different keys, so each needs its
    // own shortcut.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        // With this context the shortcut works while the focus is in the script field or another
        // child of the dialog.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // The shortcut calls run() without going through the button, so it has to respect the
        // button's disabled state itself: with an empty script or during a run it does nothing.
        connect(shortcut, &QShortcut::activated, this, [runButton, this] {
            if (runButton->isEnabled())
                run();
        });
    }

    // Run needs a script that is not empty and no run in progress. Both values call this when they
    // change.
    const auto refreshRun = [runButton, &macros] {
        runButton->setEnabled(!macros.macroScript().isEmpty() && !macros.macroRunning());
    };
    // Hands the stored output to the view and shows the count of dropped lines, formatted for the
    // user's locale; at zero the note is emptied and hidden.
    const auto refreshOutput = [this, dropped, &macros] {
        const OutputLines& output = macros.macroOutput();
        m_output->showOutput(output);
        dropped->setText(output.dropped() > 0
                             ? tr("%1 earlier lines dropped").arg(QLocale().toString(output.dropped()))
                             : QString());
        dropped->setVisible(output.dropped() > 0);
    };
    // Typing comes back here with the same text and is left alone, because setPlainText would
    // reset the cursor and the undo history. Only a script that differs, set from elsewhere,
    // replaces the field's content.
    macros.macroScript.onChange(this, [this, &macros, refreshRun] {
        if (m_script->toPlainText() != macros.macroScript()) {
            // Keeps the replacement from firing textChanged, which would write the script to the
            // state from within its own change callback.
            const QSignalBlocker block(m_script);
            m_script->setPlainText(macros.macroScript());
        }
        refreshRun();
    });
    macros.macroRunning.onChange(this, refreshRun);
    macros.macroOutput.onChange(this, refreshOutput);
    refreshRun();
    refreshOutput();
    m_script->setFocus();
}

void MacroEditorDialog::keyPressEvent(QKeyEvent* event) {
    // The keypad's Enter carries KeypadModifier, so that flag is masked out and the key counts as
    // plain. Shift+Return still has a modifier left and goes on to the frame.
    const bool plainReturn = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                             !(event->modifiers() & ~Qt::KeypadModifier);
    if (plainReturn) {
        // Accepting the event ends it here, so neither the frame's handler nor a parent widget
        // sees it.
        event->accept();
        return;
    }
    ToolDialogFrame::keyPressEvent(event);
}

void MacroEditorDialog::run() {
    // The run holds the window until it ends (at most the engine's limits),
    // so what shows it is busy is drawn before it starts.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_status->setText(tr("Running…"));
    m_status->show();
    confirmButton()->setEnabled(false);
    // The status label has just become visible and the event loop will not run before the macro
    // does, so the layout is made to place it now.
    if (QLayout* layout = form()->layout())
        layout->activate();
    // repaint draws at once, whereas update would only queue the drawing until the macro has
    // finished.
    repaint();
    m_editor.macros().executeMacro();
    m_status->hide();
    // The run is over by now, so the script alone decides whether the button comes back. It is
    // read afresh from the state rather than remembered from before the run.
    confirmButton()->setEnabled(!m_editor.state().macros.macroScript().isEmpty());
    // Override cursors form a stack, so this must match the one set at the start; a return added
    // in between would leave the wait cursor in place.
    QApplication::restoreOverrideCursor();
}

void MacroEditorDialog::registerWith(DialogHost& host, EditorController& editor) {
    // Both callbacks copy this pointer and are used after registration, so the editor must stay
    // alive as long as the host may call them.
    EditorController* e = &editor;
    host.registerContent(PresentedSheet::MacroEditor,
                         {[e](QWidget* parent) { return new MacroEditorDialog(*e, parent); },
                          [e] { e->macros().macroEditorOnAppear(); }});
}
