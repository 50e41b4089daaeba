// Data validation through the real window: typed and pasted entries that
// break a rule are refused, asked about or let through with the rule's
// messages, and a rule's input message shows beside its selected cells.
#include "app/DocumentWindow.h"
#include "app/FloatingNote.h"
#include "app/FormulaBar.h"
#include "app/ValidationPrompts.h"
#include "editor/EditorController.h"
#include "grid/GridView.h"
#include "support/GuiTestEnvironment.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QUndoStack>

namespace {

// Answers each validation question the window asks with the next button of
// `answers`, noting what it said.
class Answerer : public QObject {
public:
    explicit Answerer(QList<QMessageBox::StandardButton> answers) : m_answers(std::move(answers)) {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->objectName() != QLatin1String("validationAlert") || !box->isVisible())
                return;
            titles << box->windowTitle();
            texts << box->text() + u'|' + box->informativeText();
            widths << box->width();
            const QMessageBox::StandardButton answer = m_answers.isEmpty() ? QMessageBox::Ok : m_answers.takeFirst();
            box->button(answer)->click();
        });
        m_timer.start();
    }
    QStringList titles;
    QStringList texts;
    QList<int> widths;

private:
    QList<QMessageBox::StandardButton> m_answers;
    QTimer m_timer;
};

LumeraDocument ruled() {
    Sheet sheet(QStringLiteral("S"), 50, 10);
    DataValidationRule whole; // A1:A10, whole numbers 1 to 100, Stop
    whole.validationType.kind = ValidationType::Kind::WholeNumber;
    whole.validationType.min = 1;
    whole.validationType.max = 100;
    whole.endRow = 9;
    whole.errorTitle = QStringLiteral("Out of range");
    whole.errorMessage = QStringLiteral("Only 1 to 100.");
    whole.inputTitle = QStringLiteral("Quantity");
    whole.inputMessage = QStringLiteral("A whole number from 1 to 100");
    DataValidationRule planets; // B1:B10, a list, Warning
    planets.validationType.listValues = {QStringLiteral("Venus"), QStringLiteral("Earth")};
    planets.startCol = planets.endCol = 1;
    planets.endRow = 9;
    planets.errorStyle = ValidationErrorStyle::Warning;
    DataValidationRule note = whole; // C1:C10, Information
    note.startCol = note.endCol = 2;
    note.errorStyle = ValidationErrorStyle::Information;
    note.inputTitle.reset();
    note.inputMessage.reset();
    sheet.dataValidations = {whole, planets, note};
    return LumeraDocument(QList<Sheet>{sheet});
}

struct Window {
    explicit Window(LumeraDocument doc = ruled())
        : window(nullptr, std::move(doc), {}, std::nullopt, QStringLiteral("Untitled")) {
        window.resize(1000, 700);
        EXPECT_TRUE(showActive(&window));
        window.grid()->setFocus();
    }
    DocumentWindow window;
    EditorState& state() { return window.editor()->state(); }
    void select(int col, int row) {
        auto action = state().action();
        state().selection.selectedCell = CellAddress{col, row};
        state().selection.selectionEnd = std::nullopt;
    }
    void type(const QString& text) {
        for (QChar c : text) {
            QApplication::processEvents();
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        }
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) {
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), k, m);
    }
    QString value(int col, int row) { return window.document().sheets[0].cellAt(row, col).value(); }
};

} // namespace

TEST(ValidationPrompts, AStopRuleRefusesAnEntryWithItsMessageAndKeepsTheEdit) {
    Window w;
    Answerer answers({QMessageBox::Ok});
    w.select(0, 0);
    w.type("500");
    w.key(Qt::Key_Return);
    ASSERT_EQ(answers.titles, QStringList{QStringLiteral("Out of range")});
    EXPECT_EQ(answers.texts.first(), QStringLiteral("Out of range|Only 1 to 100."));
    EXPECT_TRUE(w.value(0, 0).isEmpty());
    EXPECT_EQ(w.state().editing.editingCell(), (CellAddress{0, 0})); // to be corrected
    w.key(Qt::Key_Backspace);
    w.key(Qt::Key_Backspace);
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.value(0, 0), QStringLiteral("5"));
    EXPECT_EQ(answers.titles.size(), 1);

    // The formula bar's commit is held to the same rule; a formula by the
    // result it gives when it is entered.
    w.select(0, 3);
    QLineEdit* field = w.window.formulaBar()->formulaField();
    field->setFocus();
    w.type("0");
    w.key(Qt::Key_Return);
    EXPECT_EQ(answers.titles.size(), 2);
    EXPECT_TRUE(w.value(0, 3).isEmpty());
    w.key(Qt::Key_Escape);
    w.select(0, 4);
    field->setFocus();
    w.type("=A1*1000");
    w.key(Qt::Key_Return);
    EXPECT_EQ(answers.titles.size(), 3);
    EXPECT_TRUE(w.window.document().sheets[0].cellAt(4, 0).isEmpty());
    for (int i = 0; i < 3; ++i)
        w.key(Qt::Key_Backspace);
    w.key(Qt::Key_Return); // =A1*1: 5
    EXPECT_EQ(w.window.document().sheets[0].cellAt(4, 0).formula(), QStringLiteral("A1*1"));
    EXPECT_EQ(answers.titles.size(), 3);
}

// A rule over ranges apart (A1:A10 and F21:F23, as files list them)
// refuses a typed entry in each of them, and none between them.
TEST(ValidationPrompts, ARuleOverSeveralRangesRefusesInEachOfThem) {
    LumeraDocument doc = ruled();
    doc.sheets[0].dataValidations[0].moreRanges = {{5, 20, 5, 22}};
    Window w(doc);
    Answerer answers({QMessageBox::Ok, QMessageBox::Ok});
    w.select(5, 21);
    w.type("500");
    w.key(Qt::Key_Return);
    ASSERT_EQ(answers.titles, QStringList{QStringLiteral("Out of range")});
    EXPECT_TRUE(w.value(5, 21).isEmpty());
    w.key(Qt::Key_Escape);
    w.select(5, 19); // F20, between the ranges
    w.type("500");
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.value(5, 19), QStringLiteral("500"));
    w.select(0, 9); // A10, the first range's last cell
    w.type("500");
    w.key(Qt::Key_Return);
    EXPECT_EQ(answers.titles.size(), 2);
    EXPECT_TRUE(w.value(0, 9).isEmpty());
}

TEST(ValidationPrompts, WarningAsksAndInformationTellsBeforeKeeping) {
    Window w;
    Answerer answers({QMessageBox::No, QMessageBox::Yes, QMessageBox::Ok});
    w.select(1, 0);
    w.type("Mars");
    w.key(Qt::Key_Return); // No: back to the text
    EXPECT_TRUE(w.value(1, 0).isEmpty());
    ASSERT_EQ(answers.texts.size(), 1);
    EXPECT_EQ(answers.texts[0], QStringLiteral("Invalid Entry|Enter one of: Venus, Earth.\n\nContinue?"));
    w.key(Qt::Key_Return); // Yes: kept
    EXPECT_EQ(w.value(1, 0), QStringLiteral("Mars"));
    w.select(1, 2);
    w.type("earth");
    w.key(Qt::Key_Return); // on the list: no question
    EXPECT_EQ(w.value(1, 2), QStringLiteral("earth"));
    EXPECT_EQ(answers.texts.size(), 2);

    w.select(2, 0);
    w.type("500");
    w.key(Qt::Key_Return); // Information: told, kept
    EXPECT_EQ(answers.texts.size(), 3);
    EXPECT_EQ(w.value(2, 0), QStringLiteral("500"));
}

TEST(ValidationPrompts, APasteThatBreaksAStopRuleChangesNothing) {
    Window w;
    Answerer answers({QMessageBox::Ok});
    QApplication::clipboard()->setText(QStringLiteral("5\n500\n7"));
    w.select(0, 0);
    w.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(answers.titles.size(), 1);
    EXPECT_TRUE(w.value(0, 0).isEmpty());
    EXPECT_TRUE(w.value(0, 1).isEmpty());
    QApplication::clipboard()->setText(QStringLiteral("5\n50\n7"));
    w.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.value(0, 1), QStringLiteral("50"));
    EXPECT_EQ(answers.titles.size(), 1);

    // Cells copied in the window are held to the rule of where they land.
    w.window.editor()->values().setCellValue(CellAddress{4, 0}, QStringLiteral("500"));
    w.select(4, 0);
    w.key(Qt::Key_C, Qt::ControlModifier);
    w.select(0, 5);
    w.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(answers.titles.size(), 2);
    EXPECT_TRUE(w.value(0, 5).isEmpty());
    w.select(4, 5); // no rule there
    w.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.value(4, 5), QStringLiteral("500"));
    EXPECT_EQ(answers.titles.size(), 2);
}

TEST(ValidationPrompts, TheInputMessageShowsBesideASelectedCellOfTheRule) {
    Window w;
    w.select(0, 2);
    QApplication::processEvents();
    FloatingNote* note = w.window.validationPrompts()->inputNote();
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("Quantity\nA whole number from 1 to 100"));
    const QRectF cell = w.window.grid()->viewportRect(0, 2, w.window.grid()->geometry().cellRect(0, 2));
    EXPECT_NEAR(note->y(), cell.bottom(), 8);
    w.select(4, 2); // no rule there
    EXPECT_FALSE(note->isVisible());
    w.select(2, 2); // a rule without an input message
    EXPECT_FALSE(note->isVisible());
}

TEST(ValidationPrompts, FillDownIsHeldToTheRuleAsAWhole) {
    Window w;
    Answerer answers({QMessageBox::Ok});
    w.window.editor()->values().setCellValue(CellAddress{0, 0}, QStringLiteral("500")); // written past the rule
    {
        auto action = w.state().action();
        w.state().selection.selectedCell = CellAddress{0, 0};
        w.state().selection.selectionEnd = CellAddress{0, 3};
    }
    w.key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("Out of range|Only 1 to 100.")}); // once for three cells
    for (int row = 1; row <= 3; ++row)
        EXPECT_TRUE(w.value(0, row).isEmpty()) << row;
    EXPECT_FALSE(w.window.undoStack()->canUndo() && w.window.undoStack()->undoText() == QStringLiteral("Fill Down"));
}

TEST(ValidationPrompts, TheAlertIsWideEnoughForItsWholeTitle) {
    Window w;
    Answerer answers({QMessageBox::No});
    w.select(1, 0);
    w.type("x"); // Warning, with the default title and a short message
    w.key(Qt::Key_Return);
    ASSERT_EQ(answers.titles.size(), 1);
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QString titleBar = answers.titles[0] + QStringLiteral(" — ") + QGuiApplication::applicationDisplayName();
    EXPECT_GE(answers.widths[0], QFontMetrics(bold).horizontalAdvance(titleBar) + 100) << titleBar.toStdString();
}

// A file's rule may carry texts of megabytes: the note and the alert show
// what they can of them (their start), and the window stays at hand.
TEST(ValidationPrompts, LongTextsOfAFileShowAsFarAsTheirBoxCanShow) {
    Window w;
    w.window.editor()->binding().modify([](LumeraDocument& d) {
        DataValidationRule& rule = d.sheets[0].dataValidations[0];
        rule.inputMessage = QStringLiteral("from ") + QString(5'000'000, u'm');
        rule.errorTitle = QStringLiteral("Out ") + QString(5'000'000, u't');
        rule.errorMessage = QStringLiteral("Only ") + QString(5'000'000, u'e');
    });
    w.select(0, 2);
    QApplication::processEvents();
    FloatingNote* note = w.window.validationPrompts()->inputNote();
    ASSERT_TRUE(note && note->isVisible());
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("Quantity\nfrom mmm")));
    EXPECT_LT(note->text().size(), 100'000);
    EXPECT_LE(note->height(), w.window.grid()->viewport()->height());

    Answerer answers({QMessageBox::Ok});
    w.type("500");
    w.key(Qt::Key_Return);
    ASSERT_EQ(answers.titles.size(), 1);
    EXPECT_TRUE(answers.titles[0].startsWith(QStringLiteral("Out ttt")));
    EXPECT_LT(answers.titles[0].size(), 100'000);
    EXPECT_TRUE(answers.texts[0].contains(QStringLiteral("|Only eee")));
    EXPECT_LT(answers.texts[0].size(), 300'000);
    EXPECT_TRUE(w.value(0, 2).isEmpty());
}
