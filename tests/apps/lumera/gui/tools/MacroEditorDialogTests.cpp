#include "../dialogs/DialogTestWindow.h"
#include "grid/GridView.h"
#include "tools/MacroEditorDialog.h"
#include "tools/MacroOutputView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <QUndoStack>

namespace {

// The runs get a time limit they cannot reach: each script here ends by
// itself, and a busy machine must not stop it early.
struct Window : DialogTestWindow {
    Window() { editor().macros().setLimits(std::chrono::minutes(10), ScriptEngine::kDefaultMemoryBudget); }
    QDialog* d = nullptr;
    MacroEditorDialog* dialog() { return d->findChild<MacroEditorDialog*>(); }
    QPlainTextEdit* script() { return dialog()->scriptEdit(); }
    MacroOutputView* output() { return dialog()->outputView(); }
    QPushButton* run() { return dialog()->confirmButton(); }
    // Opens the editor from the Tools menu's key, as a user does.
    bool openFromKeys() {
        // Keys go to the grid of the active window, as after a click on it.
        if (!showActive(&window))
            return false;
        window.grid()->setFocus();
        QTest::keyClick(window.grid(), Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
        d = window.dialogs()->dialog();
        return d && QTest::qWaitForWindowExposed(d);
    }
    void replaceScript(const QString& text) {
        script()->setFocus();
        script()->selectAll();
        QTest::keyClick(script(), Qt::Key_Delete);
        QTest::keyClicks(script(), text);
    }
};

TEST(MacroEditorDialog, OpensWithTheExampleAndRunsItFromTheKeyboard) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    ASSERT_TRUE(w.openFromKeys());
    EXPECT_EQ(w.dialog()->titleLabel()->text(), u"Macro Editor");
    EXPECT_EQ(w.d->minimumSize(), QSize(560, 500));
    EXPECT_EQ(w.dialog()->cancelButton()->text(), u"Close");
    EXPECT_EQ(w.run()->text(), u"Run");
    EXPECT_EQ(w.script()->toPlainText(), MacroCommands::exampleScript());
    EXPECT_TRUE(w.run()->isEnabled());
    EXPECT_EQ(w.d->findChild<QComboBox*>(QStringLiteral("macroPicker"))->currentText(), u"Untitled");
    EXPECT_FALSE(w.d->findChild<QWidget*>(QStringLiteral("macroApiTable"))->isVisible());
    EXPECT_EQ(w.output()->document()->isEmpty(), true);

    // Return is a new line in the script and runs nothing.
    w.script()->setFocus();
    w.script()->moveCursor(QTextCursor::End);
    QTest::keyClick(w.script(), Qt::Key_Return);
    EXPECT_FALSE(w.closed());
    EXPECT_TRUE(w.state().macros.macroScript().endsWith(u'\n'));
    EXPECT_TRUE(w.state().macros.macroOutput().isEmpty());

    // Nor does Return anywhere else in the dialog.
    for (QWidget* elsewhere : {static_cast<QWidget*>(w.output()), w.d->findChild<QWidget*>("macroApiToggle")}) {
        elsewhere->setFocus();
        QTest::keyClick(elsewhere, Qt::Key_Return);
    }
    EXPECT_FALSE(w.closed());
    EXPECT_TRUE(w.state().macros.macroOutput().isEmpty());

    QTest::keyClick(w.script(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(w.closed());
    EXPECT_EQ(w.state().macros.macroOutput().lines(), QStringList{"Filled 10 rows in column A"});
    EXPECT_EQ(w.output()->document()->blockCount(), 1);
    EXPECT_EQ(w.output()->document()->firstBlock().text(), u"Filled 10 rows in column A");
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(w.text(0, r), QString::number(r + 1));
    EXPECT_TRUE(w.window.isWindowModified());

    // Close keeps script and output; one undo empties the column again.
    QTest::keyClick(w.d, Qt::Key_Escape);
    EXPECT_TRUE(w.closed());
    EXPECT_FALSE(w.state().macros.macroOutput().isEmpty());
    w.window.findChild<QAction*>(QStringLiteral("actionUndo"))->trigger();
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(w.text(0, r), QString());
}

TEST(MacroEditorDialog, AnEmptyScriptDisablesRunAndComesBackAsTheExample) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    ASSERT_TRUE(w.openFromKeys());
    w.replaceScript(QString());
    EXPECT_TRUE(w.state().macros.macroScript().isEmpty());
    EXPECT_FALSE(w.run()->isEnabled());
    QTest::keyClick(w.script(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(w.state().macros.macroOutput().isEmpty());

    w.replaceScript(QStringLiteral(" "));
    EXPECT_TRUE(w.run()->isEnabled());
    QTest::mouseClick(w.run(), Qt::LeftButton);
    EXPECT_EQ(w.state().macros.macroOutput().lines(), QStringList{MacroCommands::noOutputLine()});

    w.replaceScript(QString());
    QTest::keyClick(w.d, Qt::Key_Escape);
    ASSERT_TRUE(w.openFromKeys());
    EXPECT_EQ(w.script()->toPlainText(), MacroCommands::exampleScript());
    // The output stayed; Clear Output empties it and the placeholder shows.
    EXPECT_EQ(w.output()->document()->blockCount(), 1);
    QTest::mouseClick(w.d->findChild<QPushButton*>(QStringLiteral("macroClearOutput")), Qt::LeftButton);
    EXPECT_TRUE(w.state().macros.macroOutput().isEmpty());
    EXPECT_TRUE(w.output()->document()->isEmpty());
}

TEST(MacroEditorDialog, TheOutputPanelNumbersLinesAndSaysWhatItDropped) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    ASSERT_TRUE(w.openFromKeys());
    w.replaceScript(QStringLiteral("log('a'); log('two\\nlines'); foo()"));
    QTest::mouseClick(w.run(), Qt::LeftButton);
    ASSERT_EQ(w.output()->document()->blockCount(), 3);
    EXPECT_TRUE(w.output()->document()->lastBlock().text().startsWith(u"Error: ReferenceError"));
    EXPECT_EQ(w.output()->firstNumber(), 1);

    // The numbers are drawn in the gutter beside the lines.
    QImage shot(w.output()->size(), QImage::Format_ARGB32);
    shot.fill(Qt::white);
    w.output()->render(&shot);
    int inked = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 2; x < w.output()->gutterWidth() - 2; ++x)
            inked += qGray(shot.pixel(x, y)) < 200;
    EXPECT_GT(inked, 0);

    w.replaceScript(QStringLiteral("for (var i = 0; i < 250000; i++) log(i);"));
    QTest::mouseClick(w.run(), Qt::LeftButton);
    EXPECT_EQ(w.output()->document()->blockCount(), OutputLines::kMaxLines);
    EXPECT_EQ(w.output()->firstNumber(), 250003 - OutputLines::kMaxLines + 1);
    EXPECT_EQ(w.output()->document()->lastBlock().text(), u"249999");
    QLabel* dropped = w.d->findChild<QLabel*>(QStringLiteral("macroDropped"));
    EXPECT_TRUE(dropped->isVisible());
    EXPECT_TRUE(dropped->text().contains(u"earlier lines dropped"));
    // The panel follows new lines to the end.
    QScrollBar* bar = w.output()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->setValue(0);
    QTest::mouseClick(w.d->findChild<QPushButton*>(QStringLiteral("macroClearOutput")), Qt::LeftButton);
    w.replaceScript(QStringLiteral("for (var i = 0; i < 300; i++) log('line ' + i);"));
    QTest::mouseClick(w.run(), Qt::LeftButton);
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(w.output()->cursorForPosition(QPoint(w.output()->gutterWidth() + 4,
                                                   w.output()->viewport()->height() - 4))
                  .block()
                  .text(),
              u"line 299");
}

// While a run holds the window, it shows so: the status beside the output's
// title, Run disabled and the busy cursor, drawn before the run starts; all
// gone once it ends.
TEST(MacroEditorDialog, ARunShowsTheWindowIsBusy) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    ASSERT_TRUE(w.openFromKeys());
    QLabel* status = w.d->findChild<QLabel*>(QStringLiteral("macroStatus"));
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->isVisible());

    struct Watcher : QObject {
        QStringList drawn;
        bool runDisabled = false;
        bool busyCursor = false;
        QPushButton* run = nullptr;
        bool eventFilter(QObject* target, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                drawn << static_cast<QLabel*>(target)->text();
                runDisabled = !run->isEnabled();
                busyCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            }
            return false;
        }
    } watcher;
    watcher.run = w.run();
    status->installEventFilter(&watcher);
    w.replaceScript(QStringLiteral("log('done');"));
    QTest::keyClick(w.script(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(watcher.drawn.contains(u"Running…"));
    EXPECT_TRUE(watcher.runDisabled);
    EXPECT_TRUE(watcher.busyCursor);
    EXPECT_EQ(w.state().macros.macroOutput().lines(), QStringList{"done"});
    EXPECT_FALSE(status->isVisible());
    EXPECT_TRUE(w.run()->isEnabled());
    EXPECT_FALSE(QApplication::overrideCursor());
}

} // namespace

// A run shows its first printed line at once and later ones at least every
// tenth of a second, each drawn while the run goes on. The script waits by its
// own clock past that tenth of a second before its second line, so that line
// is due at once too; the test itself waits for nothing.
TEST(MacroEditorDialog, PrintedLinesShowWhileTheMacroRuns) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    ASSERT_TRUE(w.openFromKeys());
    w.replaceScript(QStringLiteral("log('first'); var t = Date.now(); while (Date.now() - t < 250) {} log('second');"));
    // The panel's text at each paint made while the run goes on.
    struct Watcher : QObject {
        Window* w = nullptr;
        QStringList drawn;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && w->state().macros.macroRunning())
                drawn << w->output()->toPlainText();
            return false;
        }
    } watcher;
    watcher.w = &w;
    w.output()->viewport()->installEventFilter(&watcher);
    QTest::keyClick(w.script(), Qt::Key_Return, Qt::ControlModifier);
    w.output()->viewport()->removeEventFilter(&watcher);
    // "first" alone is drawn only when the first line is shown: the wait draws
    // nothing, and the second line is in the panel before it is drawn. Both
    // paints come before the run ends.
    EXPECT_TRUE(watcher.drawn.contains(u"first")) << watcher.drawn.join(u'|').toStdString();
    EXPECT_TRUE(watcher.drawn.contains(u"first\nsecond")) << watcher.drawn.join(u'|').toStdString();
    EXPECT_EQ(w.output()->toPlainText(), u"first\nsecond");
    EXPECT_FALSE(w.state().macros.macroRunning());
}
