/*
 * Checks how an open editor window answers changes of its state: the formula entry mode, the
 * dimming of the bars while typing, the phase of the copy outline, and the sizes loaded on first
 * show and on a sheet switch. Each test builds a fresh window over two small sheets, writes state
 * inside an action through change(), then reads the same state or a widget back. Most reactions
 * are checked right after change() returns; the fade and the end of typing are polled.
 */
#include "dialogs/DialogHost.h"
#include "app/DocumentWindow.h"
#include "editor/EditorController.h"
#include "app/EditorStatusBar.h"
#include "app/EditorWindowWiring.h"
#include "app/FormulaBar.h"
#include "support/GuiTestEnvironment.h"
#include "app/TypingFade.h"

#include <QElapsedTimer>
#include <QLineEdit>

namespace {

// Each sheet stores a width for a different column, so a test can tell whose widths are loaded:
// column 0 on the first, column 1 on the second.
LumeraDocument twoSheets() {
    Sheet first(QStringLiteral("One"), 20, 5);
    first.cellPtr(0, 0)->setValue(QStringLiteral("5"));
    first.columnWidths.insert(0, 20);
    Sheet second(QStringLiteral("Two"), 20, 5);
    second.columnWidths.insert(1, 10);
    return LumeraDocument(QList<Sheet>{first, second});
}

struct Window {
    Window() : window(nullptr, twoSheets(), {}, std::nullopt, QStringLiteral("Untitled")) {
        window.typingFade()->setFadeDuration(0);
        // A failed expectation here is recorded but the test runs on; ASSERT_TRUE would not
        // compile in a constructor, because it returns.
        EXPECT_TRUE(showActive(&window));
    }
    DocumentWindow window;
    EditorState& state() { return window.editor()->state(); }
    template <typename F> void change(F&& f) {
        // The action needs a name to live until f has returned; a discarded temporary would end
        // before the first write.
        auto action = state().action();
        f(state());
    }
    double statusOpacity() {
        return window.typingFade()->opacity(window.editorStatusBar());
    }
};

// Gives failures a readable mode. The results are compared with EXPECT_STREQ, by content and not
// by pointer.
const char* modeName(FormulaEntryMode m) {
    switch (m) {
    case FormulaEntryMode::None:
        return "none";
    case FormulaEntryMode::Enter:
        return "enter";
    case FormulaEntryMode::Point:
        return "point";
    case FormulaEntryMode::Edit:
        return "edit";
    }
    return "?";
}

} // namespace

TEST(EditorWindowEntry, TheFormulaTextDrivesTheModeWhileACellIsEdited) {
    Window w;
    struct Case {
        FormulaEntryMode before;
        const char* text;
        FormulaEntryMode after;
    };
    using M = FormulaEntryMode;
    // Point lasts only while the text ends in a whole reference: "=A1" keeps it, "=A1+" and
    // "=SUM(B2:" fall back to Enter. Edit stays for any formula. A leading minus or a space before
    // the equals sign still counts as a formula, while plain "A1" gives None from every mode.
    const Case cases[] = {
        {M::None, "=A1+", M::Enter},  {M::None, "=A1", M::Enter},   {M::None, "A1", M::None},
        {M::Enter, "=A1+", M::Enter}, {M::Enter, "=A1", M::Enter},  {M::Enter, "A1", M::None},
        {M::Point, "=A1+", M::Enter}, {M::Point, "=A1", M::Point},  {M::Point, "A1", M::None},
        {M::Edit, "=A1+", M::Edit},   {M::Edit, "=A1", M::Edit},    {M::Edit, "A1", M::None},
        {M::None, "-5", M::Enter},    {M::None, " =", M::Enter},    {M::Point, "=SUM(B2:", M::Enter},
        {M::Point, "=SUM(B2)", M::Point}, {M::Point, "=A1+ ", M::Enter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(modeName(c.before)) + " " + c.text);
        w.change([&](EditorState& s) {
            s.editing.editingCell = CellAddress{2, 2};
            s.editing.formulaBarText = QStringLiteral("seed");
        });
        // Set in a second action, once the reaction to the seed text is over; plain text takes the
        // mode to None, which would undo the mode wanted here.
        w.change([&](EditorState& s) {
            s.editing.formulaMode = c.before;
            s.editing.pointingRangeStart = CellAddress{1, 1};
        });
        w.change([&](EditorState& s) { s.editing.formulaBarText = QString::fromUtf8(c.text); });
        EXPECT_STREQ(modeName(w.state().editing.formulaMode()), modeName(c.after));
        // Leaving a mode must also drop the start of the pointed range, as when Point with "=A1+"
        // becomes Enter. Rows that start from None are not checked for it.
        if (c.after != c.before && c.before != M::None) {
            EXPECT_FALSE(w.state().editing.pointingRangeStart().has_value());
        }
    }

    // A click into the formula field edits by hand; ending the edit ends entry.
    w.change([](EditorState& s) { s.editing.formulaMode = FormulaEntryMode::Point; });
    QTest::mouseClick(w.window.formulaBar()->formulaField(), Qt::LeftButton);
    EXPECT_EQ(w.state().editing.formulaMode(), FormulaEntryMode::Edit);
    w.change([](EditorState& s) { s.editing.editingCell = std::nullopt; });
    EXPECT_EQ(w.state().editing.formulaMode(), FormulaEntryMode::None);
}

TEST(EditorWindowTyping, TypingDimsTheBarsUntilTheTimerEndsOrThePointerEnters) {
    Window w;
    // Opening loaded A1's text, which counts as typing: start from rest.
    w.state().typingTimer.stop();
    w.change([](EditorState& s) {
        s.editing.isTyping = false;
        s.view.toolbarFadeEnabled = true; // the stored preference
    });
    w.state().typingTimer.setInterval(300);
    EXPECT_DOUBLE_EQ(w.statusOpacity(), 1.0);

    QElapsedTimer clock;
    clock.start();
    w.change([](EditorState& s) { s.editing.formulaBarText = QStringLiteral("1"); });
    EXPECT_TRUE(w.state().editing.isTyping());
    EXPECT_TRUE(waitUntil([&] { return w.statusOpacity() == TypingFade::fadedOpacity; }));
    QTest::qWait(200);
    w.change([](EditorState& s) { s.editing.formulaBarText = QStringLiteral("12"); });
    const qint64 second = clock.elapsed();
    // Past the first change's end, the second keeps it on.
    QTest::qWait(int(std::max<qint64>(0, 350 - clock.elapsed())));
    // At about 350 ms the first change's 300 ms are over, but the second, made after 200 ms or
    // more, runs to about 500 ms.
    EXPECT_TRUE(w.state().editing.isTyping());
    EXPECT_TRUE(waitUntil([&] { return !w.state().editing.isTyping(); }));
    EXPECT_GE(clock.elapsed(), second + 250); // a coarse timer may end a little early
    EXPECT_TRUE(waitUntil([&] { return w.statusOpacity() == 1.0; }));

    // The pointer entering the bar ends typing at once.
    w.change([](EditorState& s) { s.editing.formulaBarText = QStringLiteral("123"); });
    EXPECT_TRUE(waitUntil([&] { return w.statusOpacity() == TypingFade::fadedOpacity; }));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(w.window.editorStatusBar(), &enter);
    EXPECT_FALSE(w.state().editing.isTyping());
    EXPECT_FALSE(w.state().typingTimer.isActive());
    EXPECT_TRUE(waitUntil([&] { return w.statusOpacity() == 1.0; }));

    // With the preference off the bars never dim.
    w.change([](EditorState& s) { s.view.toolbarFadeEnabled = false; });
    w.change([](EditorState& s) { s.editing.formulaBarText = QStringLiteral("1234"); });
    EXPECT_TRUE(w.state().editing.isTyping());
    // Nothing is expected to change, so there is no condition to poll; the wait gives a wrong fade
    // time to show.
    QTest::qWait(50);
    EXPECT_DOUBLE_EQ(w.statusOpacity(), 1.0);
    w.change([](EditorState& s) { s.view.toolbarFadeEnabled = true; });
}

TEST(EditorWindowWiring, TheCopyOutlinePhaseRunsTo800ThenStartsAgain) {
    Window w;
    EditorWindowWiring* wiring = w.window.wiring();
    wiring->tick();
    EXPECT_EQ(w.state().clipboard.marchingAntsPhase(), 0); // no outline shown
    w.change([](EditorState& s) { s.clipboard.marchingAntsActive = true; });
    // Ticks are called directly and no event loop runs between them, so the window's own timer
    // cannot add a step. At 100 ms each, 800 real ticks would take 80 seconds.
    for (int i = 0; i < 800; ++i)
        wiring->tick();
    EXPECT_EQ(w.state().clipboard.marchingAntsPhase(), 800);
    wiring->tick();
    EXPECT_EQ(w.state().clipboard.marchingAntsPhase(), 0);
    wiring->tick();
    w.change([](EditorState& s) { s.clipboard.marchingAntsActive = false; });
    wiring->tick();
    // Hiding the outline holds the phase at 1, where the last tick left it, and does not reset it.
    EXPECT_EQ(w.state().clipboard.marchingAntsPhase(), 1);
    EXPECT_EQ(wiring->outlineTimer().interval(), 100);
    EXPECT_TRUE(wiring->outlineTimer().isActive());
}

TEST(EditorWindowWiring, FirstShowFillsTheOpenersAndASheetSwitchLoadsItsSizes) {
    Window w;
    EXPECT_EQ(w.state().view.windowWidth(), w.window.width());
    // The stored width of 20 becomes 140 in the view, a factor of 7; the second sheet's 10 becomes
    // 70 below.
    EXPECT_DOUBLE_EQ(w.state().view.columnWidths().value(0), 140);
    w.state().editorActions.openSolver();
    EXPECT_EQ(w.state().dialogs.presentedSheet(), PresentedSheet::Solver);
    ASSERT_NE(w.window.dialogs()->dialog(), nullptr);
    EXPECT_EQ(w.window.dialogs()->dialog()->size(), QSize(480, 500));
    QTest::keyClick(w.window.dialogs()->dialog(), Qt::Key_Escape);
    w.state().editorActions.toggleFind();
    EXPECT_TRUE(w.state().find.showFindBar());
    w.state().editorActions.printSheet(); // stays a no-op

    w.change([](EditorState& s) { s.selection.activeSheetIndex = 1; });
    // The switch replaces the loaded widths and does not merge them, so the first sheet's column 0
    // is gone.
    EXPECT_FALSE(w.state().view.columnWidths().contains(0));
    EXPECT_DOUBLE_EQ(w.state().view.columnWidths().value(1), 70);
    // Loading another sheet's sizes must not count as an edit of the document.
    EXPECT_FALSE(w.window.isModified());
}
