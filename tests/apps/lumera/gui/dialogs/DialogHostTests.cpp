/*
 * Checks how the dialog host turns the presented sheet in the editor state into a dialog on
 * screen. The tests do not ask the host to open anything: they write `presentedSheet`, and the
 * host reacts by building, replacing or closing its dialog. Closing runs the other way too, as
 * Escape, Cancel, the confirming button and a window close must each leave `presentedSheet` empty.
 * Text that should outlast a dialog is kept in the editor state, since the widgets go away with
 * it.
 */
#include "dialogs/DialogFrame.h"
#include "dialogs/DialogHost.h"
#include "app/DocumentWindow.h"
#include "editor/EditorController.h"
#include "support/GuiTestEnvironment.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Owns a document window with a single small sheet. The references and pointers handed out by the
// helpers belong to that window and must not be used after it is gone.
struct Window {
    Window() : window(nullptr, LumeraDocument(QList<Sheet>{Sheet(QStringLiteral("S"), 10, 5)}), {}, std::nullopt,
                      QStringLiteral("Untitled")) {}
    DocumentWindow window;
    EditorState& state() { return window.editor()->state(); }
    DialogHost* host() { return window.dialogs(); }
    void present(std::optional<PresentedSheet> sheet) {
        // The action ends on return. The tests look at the dialog right after this call, so the
        // host has to have followed the change by then.
        auto action = state().action();
        state().dialogs.presentedSheet = sheet;
    }
    // Returns null both when there is no dialog and when one exists but is hidden, so a null
    // result means that nothing is on screen.
    QDialog* shown() {
        QDialog* d = host()->dialog();
        return d && d->isVisible() ? d : nullptr;
    }
};

// A frame holding one field bound to the editor's width text.
QWidget* widthFrame(EditorState& state, QWidget* parent) {
    auto* frame = new DialogFrame(QStringLiteral("Column Width"), QStringLiteral("Width in points"), parent);
    // The text is read once, while the field is built. Later changes of the state do not reach an
    // open field, but the next opening picks them up.
    auto* field = new QLineEdit(state.dialogs.dialogWidthText(), frame);
    field->setObjectName(QStringLiteral("widthField"));
    // textEdited fires for typing and not for setText(), so only input from the user is written
    // back. With `frame` as context the connection ends with the frame, while `state`, captured by
    // reference, has to outlive it.
    QObject::connect(field, &QLineEdit::textEdited, frame, [&state](const QString& text) {
        auto action = state.action();
        state.dialogs.dialogWidthText = text;
    });
    frame->addSection(field);
    // The button does not close the dialog itself. It clears the presented sheet, and the host
    // closes the dialog in response.
    QObject::connect(frame->addConfirmButton(QStringLiteral("Apply")), &QPushButton::clicked, frame, [&state] {
        auto action = state.action();
        state.dialogs.presentedSheet = std::nullopt;
    });
    return frame;
}

} // namespace

// Goes through the cases without closing in between, so each step also replaces the dialog of the
// step before.
TEST(DialogHost, EachCaseOpensAtItsSizeAndEmptyCasesReportNoContent) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    // With `minimum` set, the size is a lower limit and the dialog may be larger. Otherwise the
    // width is fixed, and a height of 0 leaves the height to the content.
    struct Case {
        PresentedSheet sheet;
        int width;
        int height; // 0: not fixed
        bool minimum;
    };
    const Case cases[] = {
        {PresentedSheet::ColumnWidth, 300, 0, false},      {PresentedSheet::RowHeight, 300, 0, false},
        {PresentedSheet::PasteSpecial, 320, 0, false},     {PresentedSheet::Sort, 340, 0, false},
        {PresentedSheet::CommentEditor, 300, 0, false},    {PresentedSheet::ConditionalFormat, 420, 0, false},
        {PresentedSheet::RemoveDuplicates, 400, 0, false}, {PresentedSheet::TextToColumns, 480, 0, false},
        {PresentedSheet::GoalSeek, 360, 0, false},         {PresentedSheet::ProtectSheet, 420, 0, false},
        {PresentedSheet::Sparkline, 400, 0, false},        {PresentedSheet::CustomNumberFormat, 520, 0, false},
        {PresentedSheet::Subtotals, 420, 0, false},        {PresentedSheet::WorkbookProtect, 400, 0, false},
        {PresentedSheet::DataConsolidation, 440, 0, false}, {PresentedSheet::PivotTable, 460, 0, false},
        {PresentedSheet::NameManager, 440, 0, false},      {PresentedSheet::DataValidation, 440, 0, false},
        {PresentedSheet::ScenarioManager, 480, 0, false},  {PresentedSheet::Solver, 480, 500, true},
        {PresentedSheet::MacroEditor, 560, 500, true},
    };
    for (const Case& c : cases) {
        // Adds the id of the sheet to any failure in this round, since the checks are the same for
        // every case.
        SCOPED_TRACE(presentedSheetId(c.sheet).toStdString());
        // The editor's own dialogs come with the window; the tools register theirs as they are built.
        const bool editorDialog = c.sheet == PresentedSheet::ColumnWidth || c.sheet == PresentedSheet::RowHeight ||
                                  c.sheet == PresentedSheet::PasteSpecial || c.sheet == PresentedSheet::CommentEditor ||
                                  c.sheet == PresentedSheet::ConditionalFormat || c.sheet == PresentedSheet::Sort;
        if (editorDialog) {
            EXPECT_TRUE(w.host()->hasContent(c.sheet));
        }
        w.present(c.sheet);
        QDialog* d = w.shown();
        ASSERT_NE(d, nullptr);
        // The object name is "dialog_" followed by the id of the sheet, which tells that the
        // dialog on screen belongs to this case and is not left from the previous one.
        EXPECT_EQ(d->objectName(), QStringLiteral("dialog_") + presentedSheetId(c.sheet));
        EXPECT_TRUE(d->windowModality() == Qt::WindowModal);
        if (c.minimum) {
            EXPECT_EQ(d->minimumSize(), QSize(c.width, c.height));
            EXPECT_GE(d->width(), c.width);
        } else {
            EXPECT_EQ(d->width(), c.width);
            // Equal minimum and maximum widths mean that the user cannot resize the dialog
            // sideways. Checking width() alone would not show this.
            EXPECT_EQ(d->minimumWidth(), d->maximumWidth());
            if (c.height) {
                EXPECT_EQ(d->size(), QSize(c.width, c.height));
            }
        }
    }
    // The chart and PDF cases size to their content; an empty one still closes.
    for (PresentedSheet sheet : {PresentedSheet::ChartInsert, PresentedSheet::ChartEdit, PresentedSheet::ExportPDF}) {
        w.present(sheet);
        ASSERT_NE(w.shown(), nullptr);
        QTest::keyClick(w.shown(), Qt::Key_Escape);
        EXPECT_FALSE(w.state().dialogs.presentedSheet().has_value());
        EXPECT_EQ(w.shown(), nullptr);
    }
}

TEST(DialogHost, ReplacingRunsTheAppearActionAndEveryCloseLeavesNothingPresented) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    // The counters are captured by reference in the appear actions, so they must stay alive for as
    // long as the host may run them.
    int widthAppears = 0;
    int goalSeekAppears = 0;
    // Column Width is a dialog that the window brings along. Registering it again must put this
    // test's frame in its place, which the lookup of "widthField" below confirms.
    w.host()->registerContent(PresentedSheet::ColumnWidth,
                              {[&](QWidget* parent) { return widthFrame(w.state(), parent); }, [&] { ++widthAppears; }});
    w.host()->registerContent(PresentedSheet::GoalSeek,
                              {[&](QWidget* parent) {
                                   auto* frame = new DialogFrame(QStringLiteral("Goal Seek"), {}, parent);
                                   frame->addConfirmButton(QStringLiteral("Solve"));
                                   return frame;
                               },
                               [&] {
                                   ++goalSeekAppears;
                                   // Leaves a trace in the state, so the test can see that the
                                   // appear action changed what the editor holds and not just that
                                   // it was called.
                                   w.state().dialogs.commentEditorText = QStringLiteral("reset");
                               }});
    EXPECT_TRUE(w.host()->hasContent(PresentedSheet::ColumnWidth));

    w.present(PresentedSheet::ColumnWidth);
    ASSERT_NE(w.shown(), nullptr);
    EXPECT_EQ(widthAppears, 1);
    auto* frame = w.shown()->findChild<DialogFrame*>();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->titleLabel()->font().pointSizeF(), 13);
    EXPECT_EQ(frame->subtitleLabel()->font().pointSizeF(), 11);
    // Being the default button is what lets Return in the width field confirm the dialog further
    // down.
    EXPECT_TRUE(frame->confirmButton()->isDefault());
    auto* field = w.shown()->findChild<QLineEdit*>(QStringLiteral("widthField"));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("72"));
    EXPECT_EQ(w.state().dialogs.dialogWidthText(), QStringLiteral("72"));

    // Another case replaces the dialog shown and runs its own appear action.
    QPointer<QDialog> first = w.shown();
    w.present(PresentedSheet::GoalSeek);
    EXPECT_TRUE(waitUntil([&] { return !first; }));
    ASSERT_NE(w.shown(), nullptr);
    EXPECT_EQ(w.shown()->objectName(), QStringLiteral("dialog_goalSeek"));
    EXPECT_EQ(goalSeekAppears, 1);
    EXPECT_EQ(w.state().dialogs.commentEditorText(), QStringLiteral("reset"));
    EXPECT_EQ(w.state().dialogs.presentedSheet(), PresentedSheet::GoalSeek);

    // Escape, Cancel, the confirming button and the window manager all close.
    QTest::keyClick(w.shown(), Qt::Key_Escape);
    EXPECT_FALSE(w.state().dialogs.presentedSheet().has_value());
    EXPECT_EQ(w.shown(), nullptr);

    // The second opening must run the appear action again, so the count goes from 1 to 2 rather
    // than staying at the first registration or opening.
    w.present(PresentedSheet::ColumnWidth);
    EXPECT_EQ(widthAppears, 2);
    // The field keeps the text of the last opening.
    field = w.shown()->findChild<QLineEdit*>(QStringLiteral("widthField"));
    EXPECT_EQ(field->text(), QStringLiteral("72"));
    QTest::mouseClick(w.shown()->findChild<DialogFrame*>()->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(w.state().dialogs.presentedSheet().has_value());

    w.present(PresentedSheet::ColumnWidth);
    field = w.shown()->findChild<QLineEdit*>(QStringLiteral("widthField"));
    field->setFocus();
    // The field does not handle Return as a confirmation itself; the key passes on to the dialog,
    // which presses its default button.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(w.state().dialogs.presentedSheet().has_value());

    w.present(PresentedSheet::Solver);
    // close() takes the same path as the close button of the window frame, which involves none of
    // the dialog's own buttons.
    w.shown()->close();
    EXPECT_FALSE(w.state().dialogs.presentedSheet().has_value());
    EXPECT_EQ(w.state().dialogs.dialogWidthText(), QStringLiteral("72"));
}

TEST(DialogHost, ClosingTheWindowWithADialogShownIsSafe) {
    // Created on the heap so that the test decides when the window dies, namely while the Sort
    // dialog is still on screen.
    auto* w = new Window;
    ASSERT_TRUE(showActive(&w->window));
    w->present(PresentedSheet::Sort);
    ASSERT_NE(w->shown(), nullptr);
    // Nothing is checked afterwards: the test passes if the window, its host and the open dialog
    // can be torn down together without a crash.
    delete w;
}
