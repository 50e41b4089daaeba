#include "editor/WindowedLineEdit.h"
#include "support/GuiTestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QRandomGenerator>
#include <QVBoxLayout>

namespace {

// A formula of about `length` characters with words, references, a text in
// quotes and characters of two UTF-16 units.
QString formula(qsizetype length) {
    QString text = QStringLiteral("=");
    for (int i = 0; text.size() < length; ++i)
        text += i % 7 == 3 ? QStringLiteral("&\"a b 😀\"")
                           : QStringLiteral("+SUM(Qty!A%1:B%2)*2").arg(i).arg(i + 1);
    return text;
}

// A plain line edit holding the whole text beside the windowed field, both
// shown in one window with the same font and width.
struct Pair {
    QWidget window;
    QLineEdit* plain = new QLineEdit(&window);
    WindowedLineEdit* windowed = new WindowedLineEdit(&window);

    explicit Pair(const QString& text, qsizetype reach) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(plain);
        layout->addWidget(windowed);
        window.resize(400, 80);
        // Monospaced, as the formula bar's: a character's advance is whole pixels.
        QFont font(QStringLiteral("monospace"), 12);
        font.setStyleHint(QFont::Monospace);
        font.setStyleStrategy(QFont::PreferNoShaping);
        window.setFont(font);
        plain->setMaxLength(std::numeric_limits<int>::max());
        plain->setText(text);
        windowed->setWindowReach(reach);
        windowed->setWholeText(text);
        EXPECT_TRUE(showActive(&window));
    }
    static qsizetype anchor(const QLineEdit* e) {
        if (!e->hasSelectedText())
            return e->cursorPosition();
        return e->cursorPosition() == e->selectionStart() ? e->selectionEnd() : e->selectionStart();
    }
    // The same text, caret and selection in both.
    void expectSame(const char* step) const {
        SCOPED_TRACE(step);
        ASSERT_EQ(windowed->wholeText(), plain->text());
        EXPECT_EQ(windowed->wholeCaret(), plain->cursorPosition());
        EXPECT_EQ(windowed->wholeAnchor(), anchor(plain));
        EXPECT_EQ(windowed->wholeSelectedText(), plain->selectedText());
    }
};

struct Key {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
};

const Key kKeys[] = {
    {"type x", Qt::Key_X, {}},
    {"type (", Qt::Key_ParenLeft, {}},
    {"Backspace", Qt::Key_Backspace, {}},
    {"Delete", Qt::Key_Delete, {}},
    {"Left", Qt::Key_Left, {}},
    {"Right", Qt::Key_Right, {}},
    {"Shift+Left", Qt::Key_Left, Qt::ShiftModifier},
    {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier},
    {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier},
    {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier},
    {"Ctrl+Shift+Right", Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier},
    {"Ctrl+Shift+Left", Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier},
    {"Home", Qt::Key_Home, {}},
    {"End", Qt::Key_End, {}},
    {"Shift+Home", Qt::Key_Home, Qt::ShiftModifier},
    {"Shift+End", Qt::Key_End, Qt::ShiftModifier},
    {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier},
    {"Ctrl+Shift+End", Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier},
    {"Up", Qt::Key_Up, {}},
    {"Ctrl+A", Qt::Key_A, Qt::ControlModifier},
    {"Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier},
    {"Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier},
    {"Ctrl+C", Qt::Key_C, Qt::ControlModifier},
    {"Ctrl+X", Qt::Key_X, Qt::ControlModifier},
    {"Ctrl+V", Qt::Key_V, Qt::ControlModifier},
};

void press(QWidget* w, const Key& k) {
    QTest::keyClick(w, Qt::Key(k.key), k.modifiers);
}

} // namespace

// Seeded walks of keys over a formula of 3,000 characters: the field holding
// 60 of them around its caret edits the whole text as a line edit holding all
// of it does, step by step (text, caret, selection and what reaches the
// clipboard), and never holds much more than its window.
TEST(WindowedLineEdit, KeysActOnTheWholeTextAsAPlainLineEdit) {
    const QString text = formula(3000);
    for (quint32 seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        Pair p(text, 60);
        QRandomGenerator random(seed);
        // Start somewhere inside, away from both ends.
        QTest::keyClick(p.plain, Qt::Key_End);
        QTest::keyClick(p.windowed, Qt::Key_End);
        for (int i = 0; i < 1500; ++i)
            QTest::keyClick(p.plain, Qt::Key_Left), QTest::keyClick(p.windowed, Qt::Key_Left);
        p.expectSame("start");
        for (int step = 0; step < 400; ++step) {
            const Key& k = kKeys[random.bounded(int(std::size(kKeys)))];
            QGuiApplication::clipboard()->setText(QStringLiteral("[clip]"));
            press(p.plain, k);
            const QString plainClip = QGuiApplication::clipboard()->text();
            QGuiApplication::clipboard()->setText(QStringLiteral("[clip]"));
            press(p.windowed, k);
            EXPECT_EQ(QGuiApplication::clipboard()->text(), plainClip) << k.name;
            p.expectSame(k.name);
            if (HasFatalFailure() || HasNonfatalFailure()) {
                ADD_FAILURE() << "at step " << step << " after " << k.name;
                return;
            }
            EXPECT_LE(p.windowed->text().size(), 2 * 60 + 4) << k.name;
        }
    }
}

// Undo and redo give back each state a line edit's own undo gives, across
// moves of the window: a run of typing, a paste over a selection reaching
// past the window, an edit far from the last; then redo brings each back.
TEST(WindowedLineEdit, UndoAndRedoFollowTheWholeText) {
    const QString text = formula(2000);
    Pair p(text, 60);
    QGuiApplication::clipboard()->setText(QStringLiteral("PASTED"));
    const auto both = [&](int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(p.plain, Qt::Key(key), modifiers);
        QTest::keyClick(p.windowed, Qt::Key(key), modifiers);
    };
    const auto type = [&](const char* s) {
        QTest::keyClicks(p.plain, QString::fromUtf8(s));
        QTest::keyClicks(p.windowed, QString::fromUtf8(s));
    };
    QStringList states{p.plain->text()};
    type("abc");
    states << p.plain->text();
    both(Qt::Key_Home); // far from the end: the window moves
    type("xy");
    states << p.plain->text();
    both(Qt::Key_End, Qt::ShiftModifier); // a selection of the whole text
    both(Qt::Key_V, Qt::ControlModifier);
    states << p.plain->text();
    both(Qt::Key_Backspace);
    both(Qt::Key_Backspace);
    states << p.plain->text();
    p.expectSame("edited");
    QList<qsizetype> caretsUndone;
    for (qsizetype i = states.size() - 2; i >= 0; --i) {
        caretsUndone.prepend(p.windowed->wholeCaret());
        both(Qt::Key_Z, Qt::ControlModifier);
        p.expectSame("undo");
        EXPECT_EQ(p.windowed->wholeText(), states[i]);
    }
    both(Qt::Key_Z, Qt::ControlModifier); // nothing left
    p.expectSame("undo past the first");
    // Redo gives each text back, the caret where it stood before the undo
    // (where a line edit's own redo does not always put it).
    for (qsizetype i = 1; i < states.size(); ++i) {
        both(Qt::Key_Y, Qt::ControlModifier);
        ASSERT_EQ(p.windowed->wholeText(), p.plain->text());
        EXPECT_EQ(p.windowed->wholeText(), states[i]);
        EXPECT_EQ(p.windowed->wholeCaret(), caretsUndone[i - 1]);
    }
    // A new edit forgets what was undone.
    both(Qt::Key_Z, Qt::ControlModifier);
    type("q");
    both(Qt::Key_Y, Qt::ControlModifier);
    p.expectSame("redo after an edit");
}

// The mouse: a triple click and the menu's Select All select the whole text,
// Shift+click extends a selection whose other end lies far outside the
// window, and the menu's Copy copies all that is selected.
TEST(WindowedLineEdit, TheMouseAndTheMenuSelectAndCopyTheWholeText) {
    const QString text = formula(2000);
    Pair p(text, 60);
    WindowedLineEdit* field = p.windowed;
    const QPoint middle(field->width() / 2, field->height() / 2);
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(field->wholeSelectedText(), text);
    QTest::mouseClick(field, Qt::LeftButton, Qt::ShiftModifier, middle);
    EXPECT_EQ(field->wholeAnchor(), text.size());
    EXPECT_GT(field->wholeCaret(), 0);
    EXPECT_EQ(field->wholeSelectedText(), text.mid(field->wholeCaret()));

    QTest::keyClick(field, Qt::Key_Home);
    QTest::mouseDClick(field, Qt::LeftButton, {}, middle);
    QTest::mouseClick(field, Qt::LeftButton, {}, middle);
    EXPECT_EQ(field->wholeSelectedText(), text);
    QTest::keyClick(field, Qt::Key_Left); // the selection's start
    QTest::keyClick(field, Qt::Key_End, Qt::ShiftModifier);

    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, middle, field->mapToGlobal(middle));
    QApplication::sendEvent(field, &menuEvent);
    QMenu* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if ((menu = qobject_cast<QMenu*>(top)) && menu->isVisible())
                return true;
        return false;
    }));
    const auto item = [&](const QString& label) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text().section(u'\t', 0, 0) == label)
                return a;
        return nullptr;
    };
    QAction* copy = item(QLineEdit::tr("&Copy"));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isEnabled());
    const QString selected = field->wholeSelectedText();
    QGuiApplication::clipboard()->clear();
    copy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), selected);
    QAction* all = item(QLineEdit::tr("Select All"));
    ASSERT_TRUE(all);
    all->trigger();
    EXPECT_EQ(field->wholeSelectedText(), text);
    menu->close();
}

// The caret shows where a line edit holding the whole text shows it, with the
// same text under it (to the pixel that fractional advances round to), as the arrows walk it through many
// moves of the window both ways.
TEST(WindowedLineEdit, TheTextStaysPutUnderTheCaretAsTheWindowMoves) {
    const QString text = formula(3000);
    Pair p(text, 200);
    const auto walk = [&](Qt::Key key, int steps) {
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(p.plain, key);
            QTest::keyClick(p.windowed, key);
            p.plain->repaint();
            p.windowed->repaint();
            const QRect plain = p.plain->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            const QRect windowed = p.windowed->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            // Within the pixel a character's fractional advance rounds to.
            ASSERT_NEAR(windowed.x(), plain.x(), 1)
                << "step " << i << ", window at " << p.windowed->windowStart();
        }
    };
    QTest::keyClick(p.plain, Qt::Key_Home);
    QTest::keyClick(p.windowed, Qt::Key_Home);
    walk(Qt::Key_Right, 700);
    walk(Qt::Key_Left, 500);
    walk(Qt::Key_Right, 100);
    p.expectSame("walked");
}
