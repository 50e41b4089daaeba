/*
 * Runs the find and replace bar as a view of the editor's FindState. Controls write to that state
 * or call FindCommands, and observers set up in the constructor bring changes back through
 * refresh() and followVisibility(), so a change made elsewhere shows here as well. The widgets are
 * made by build() the first time they are needed; until then refresh() does nothing. State is
 * written inside an action() held for the scope. The count of the last Replace All is the one
 * shown value kept in the bar itself, and it is dropped when the search changes.
 */
#include "dialogs/FindBar.h"

#include "dialogs/DialogFrame.h"
#include "editor/DialogText.h"
#include "editor/EditorController.h"
#include "themes/GlassBackground.h"
#include "uicomponents/IconSet.h"
#include "uicomponents/KitPrimitives.h"
#include "themes/SuiteTheme.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Writes a colour for a style sheet, with `alpha` multiplied into the colour's own: an opaque
// colour at 0.18 ends in "0.180", one that is already half transparent in about "0.090".
QString rgba(QColor color, double alpha) {
    color.setAlphaF(float(color.alphaF() * alpha));
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

// A rounded group of the bar's controls on the control background.
QFrame* group(const char* name, QWidget* parent, double backgroundAlpha, double outlineAlpha, int radius) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    const QColor base = parent->palette().color(QPalette::Base);
    const QColor line = parent->palette().color(QPalette::Mid);
    // The rule names the frame by its object name, because a bare QFrame rule would also draw the
    // border around child frames, and QLabel is a QFrame. `name` must therefore be usable as a
    // style sheet id.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                             .arg(frame->objectName(), rgba(base, backgroundAlpha), rgba(line, outlineAlpha))
                             .arg(radius));
    return frame;
}

QHBoxLayout* rowOf(QWidget* parent, int spacing, int horizontal, int vertical) {
    auto* row = new QHBoxLayout(parent);
    row->setSpacing(spacing);
    row->setContentsMargins(horizontal, vertical, horizontal, vertical);
    return row;
}

// Makes an icon-only button. The icon is two larger than `points`, so 12 gives 14 by 14 inside
// `frame`, and the help text doubles as the accessible name. Without a focus policy a click leaves
// the keyboard in the field being typed in.
QToolButton* symbolButton(const char* name, const QString& symbol, int points, const QColor& ink, QSize frame,
                          const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(frame);
    const qreal ratio = parent->devicePixelRatioF();
    button->setIcon(QIcon(IconSet::tinted(symbol, points + 2, ink, ratio)));
    button->setIconSize(QSize(points + 2, points + 2));
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

// A line edit without frame or background of its own, since the group() around it draws both.
QLineEdit* plainField(const char* name, const QString& placeholder, int minimumWidth, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setFrame(false);
    field->setPlaceholderText(placeholder);
    field->setFont(dialogFont(13));
    field->setMinimumWidth(minimumWidth);
    field->setAccessibleName(placeholder);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    return field;
}

} // namespace

FindBar::FindBar(EditorController& editor, QWidget* parent) : QWidget(parent), m_editor(editor) {
    setObjectName(QStringLiteral("findBar"));
    setAccessibleName(tr("Find and Replace"));
    setMinimumHeight(41);
    FindState& state = editor.state().find;
    state.showFindBar.onChange(this, [this] { followVisibility(); });
    // The observed values differ in type, so they are listed through their common base, which is
    // all that onChange() needs.
    for (ChangeBatch::Entry* entry :
         std::initializer_list<ChangeBatch::Entry*>{&state.showReplaceBar, &state.replaceText})
        entry->onChange(this, [this] { refresh(); });
    // A search changed: the count of the last Replace All is told no more.
    for (ChangeBatch::Entry* entry : std::initializer_list<ChangeBatch::Entry*>{
             &state.findText, &state.findMatches, &state.findMatchIndex, &state.findMatchCase,
             &state.findMatchEntireCell, &state.findSearchFormulas, &state.findScope})
        entry->onChange(this, [this] {
            // Reset before the refresh, which would otherwise show the old replace count once more
            // in place of the new match count.
            m_replaced.reset();
            refresh();
        });
    // A bar that starts hidden costs no widgets; followVisibility(), showFind() or one of the
    // field accessors builds them later.
    if (state.showFindBar())
        build();
    setVisible(state.showFindBar());
}

// Builds the bar first, shown or not, so the caller gets a widget and not null; replaceField() and
// countLabel() do the same.
QLineEdit* FindBar::findField() {
    build();
    return m_find;
}

QLineEdit* FindBar::replaceField() {
    build();
    return m_replace;
}

QLabel* FindBar::countLabel() {
    build();
    return m_count;
}

// m_find tells whether the bar is built, so calling this again is harmless. It connects the
// controls only after all of them exist and ends with a refresh that catches up on changes made
// before.
void FindBar::build() {
    if (m_find)
        return;
    new GlassBackground(this);
    const QColor secondary = SuiteTheme::textSecondary().resolve(this);
    const QColor accent = SuiteTheme::accentBlue().resolve(this);

    // The bar's row, then the divider under it: both hide with the bar.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    column->addLayout(bar, 1);
    column->addWidget(new DividerLine(this));
    bar->setSpacing(0);
    bar->setContentsMargins(0, 0, 8, 0);
    bar->addSpacing(78);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(10);
    controls->setContentsMargins(8, 6, 0, 6);
    bar->addLayout(controls);
    bar->addStretch(1);

    // Magnifier, find field and the match count.
    QFrame* search = group("findSearchGroup", this, 1.0, 1.0, 6);
    QHBoxLayout* searchRow = rowOf(search, 4, 6, 4);
    auto* magnifier = new QLabel(search);
    magnifier->setPixmap(IconSet::tinted(QStringLiteral("magnifyingglass"), 14, secondary, devicePixelRatioF()));
    searchRow->addWidget(magnifier);
    m_find = plainField("findField", tr("Find..."), 120, search);
    searchRow->addWidget(m_find, 1);
    m_count = new QLabel(search);
    m_count->setObjectName(QStringLiteral("findCount"));
    m_count->setFont(dialogFont(11));
    // With a fixed policy the count takes only its own width, and spare room in the group goes to
    // the Find field, which has the stretch.
    m_count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    searchRow->addWidget(m_count);
    controls->addWidget(search);

    QFrame* navigation = group("findNavigationGroup", this, 0.5, 0.4, 5);
    QHBoxLayout* navigationRow = rowOf(navigation, 1, 2, 0);
    const QColor ink = palette().color(QPalette::WindowText);
    m_previous = symbolButton("findPrevious", QStringLiteral("chevron.up"), 12, ink, QSize(26, 22),
                              tr("Previous Match"), navigation);
    m_next = symbolButton("findNext", QStringLiteral("chevron.down"), 12, ink, QSize(26, 22), tr("Next Match"),
                          navigation);
    navigationRow->addWidget(m_previous);
    navigationRow->addWidget(m_next);
    controls->addWidget(navigation);

    // Each option flips and searches again.
    QFrame* options = group("findOptionGroup", this, 0.5, 0.4, 5);
    QHBoxLayout* optionRow = rowOf(options, 2, 2, 0);
    const QString checkedStyle = QStringLiteral("QToolButton { border: none; border-radius: 4px; }"
                                                "QToolButton:checked { background: %1; }")
                                     .arg(rgba(accent, 0.18));
    // Makes one checkable option button for the FindState flag given as a member pointer, so the
    // three options share the same click handling.
    const auto option = [&](const char* name, const QString& help, Observable<bool> FindState::*flag) {
        auto* button = new QToolButton(options);
        button->setObjectName(QString::fromLatin1(name));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(28, 22);
        button->setToolTip(help);
        button->setAccessibleName(help);
        button->setStyleSheet(checkedStyle);
        // Connected to clicked and not toggled: refresh() calls setChecked(), which emits toggled,
        // and would otherwise flip the flag again. The flag decides what is shown; the button's
        // own check mark is set from it in refresh().
        connect(button, &QToolButton::clicked, this, [this, flag] {
            EditorState& state = m_editor.state();
            auto action = state.action();
            (state.find.*flag) = !(state.find.*flag)();
            // Comes after the flip, so the search already uses the new option, and inside the same
            // action.
            m_editor.find().performFind();
        });
        optionRow->addWidget(button);
        return button;
    };
    m_matchCase = option("findMatchCase", tr("Match Case"), &FindState::findMatchCase);
    m_matchCase->setText(QStringLiteral("Aa"));
    // The style hint lets Qt fall back on another monospaced font where no family has this name.
    QFont mono = dialogFont(11);
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily(QStringLiteral("monospace"));
    m_matchCase->setFont(mono);
    m_entireCell = option("findEntireCell", tr("Match Entire Cell"), &FindState::findMatchEntireCell);
    m_entireCell->setIcon(QIcon(IconSet::tinted(QStringLiteral("equal.square"), 14, ink, devicePixelRatioF())));
    m_formulas = option("findInFormulas", tr("Search in Formulas"), &FindState::findSearchFormulas);
    m_formulas->setText(QStringLiteral("fx"));
    QFont italic = dialogFont(11);
    italic.setItalic(true);
    m_formulas->setFont(italic);
    controls->addWidget(options);

    auto* separator = new QFrame(this);
    separator->setFixedSize(1, 20);
    separator->setStyleSheet(QStringLiteral("background: %1;").arg(rgba(palette().color(QPalette::Mid), 1.0)));
    controls->addSpacing(2);
    controls->addWidget(separator);
    controls->addSpacing(2);

    m_showReplace = symbolButton("findShowReplace", QStringLiteral("arrow.2.squarepath"), 12, ink, QSize(26, 22),
                                 tr("Show Replace"), this);
    controls->addWidget(m_showReplace);

    // The replace field, then Replace and Replace All.
    m_replaceGroup = group("findReplaceGroup", this, 1.0, 1.0, 6);
    QHBoxLayout* replaceRow = rowOf(m_replaceGroup, 4, 6, 4);
    m_replace = plainField("replaceField", tr("Replace..."), 100, m_replaceGroup);
    replaceRow->addWidget(m_replace, 1);
    controls->addWidget(m_replaceGroup);
    const QString buttonStyle =
        QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 4px; padding: 3px 6px; }"
                       "QPushButton:disabled { color: %3; }")
            .arg(rgba(palette().color(QPalette::Base), 1.0), rgba(palette().color(QPalette::Mid), 0.5),
                 rgba(secondary, 0.6));
    const auto replaceButton = [&](const char* name, const QString& title) {
        auto* button = new QPushButton(title, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setFont(dialogFont(11, QFont::Medium));
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(buttonStyle);
        return button;
    };
    m_replaceOne = replaceButton("replaceOne", tr("Replace"));
    m_replaceAll = replaceButton("replaceAll", tr("Replace All"));
    auto* replaceButtons = new QHBoxLayout;
    replaceButtons->setSpacing(2);
    replaceButtons->addWidget(m_replaceOne);
    replaceButtons->addWidget(m_replaceAll);
    controls->addLayout(replaceButtons);

    QColor closeInk = secondary;
    closeInk.setAlphaF(0.5f);
    m_close = symbolButton("findClose", QStringLiteral("xmark.circle.fill"), 14, closeInk, QSize(30, 30),
                           tr("Close Find Bar"), this);
    bar->addWidget(m_close);

    // `find` refers to an object reached through the editor, not to a local one, so the lambdas
    // below may capture it by reference and use it after build() has returned.
    FindCommands& find = m_editor.find();
    // textEdited comes only from the user's typing. refresh() also sets the text of both fields,
    // and with textChanged that would start another search or write the state back.
    connect(m_find, &QLineEdit::textEdited, this, [this](const QString& text) { setFindText(text); });
    connect(m_find, &QLineEdit::returnPressed, this, [&find] { find.findNext(); });
    m_find->installEventFilter(this);
    m_replace->installEventFilter(this);
    connect(m_replace, &QLineEdit::textEdited, this, [this](const QString& text) {
        auto action = m_editor.state().action();
        m_editor.state().find.replaceText = text;
    });
    // Return in the Replace field replaces and moves on to the next match in one action; the
    // Replace button below calls only the replacement.
    connect(m_replace, &QLineEdit::returnPressed, this, [this, &find] {
        auto action = m_editor.state().action();
        find.replaceCurrentMatch();
        find.findNext();
    });
    connect(m_previous, &QToolButton::clicked, this, [&find] { find.findPrevious(); });
    connect(m_next, &QToolButton::clicked, this, [&find] { find.findNext(); });
    connect(m_replaceOne, &QPushButton::clicked, this, [&find] { find.replaceCurrentMatch(); });
    connect(m_replaceAll, &QPushButton::clicked, this, [this, &find] { replaceAll(find); });
    // refresh() hides this button while the replace controls are shown, so a click on it brings
    // them up.
    connect(m_showReplace, &QToolButton::clicked, this, [this] {
        auto action = m_editor.state().action();
        m_editor.state().find.showReplaceBar = !m_editor.state().find.showReplaceBar();
    });
    connect(m_close, &QToolButton::clicked, this, [this] { closeBar(); });
    refresh();
}

// The count is stored after the call returns, so an observer that resets m_replaced while the
// matches change can't wipe it. m_replaced is not part of the observed state, hence the refresh by
// hand.
void FindBar::replaceAll(FindCommands& find) {
    m_replaced = find.replaceAllMatches();
    refresh();
}

void FindBar::refresh() {
    // Not built yet: the state is read when it is.
    if (!m_find)
        return;
    const FindState& find = m_editor.state().find;
    // Setting a text moves the cursor to the end. While the user types, the state already equals
    // the field, so the comparison leaves a cursor in the middle of the word where it is.
    if (m_find->text() != find.findText())
        m_find->setText(find.findText());
    if (m_replace->text() != find.replaceText())
        m_replace->setText(find.replaceText());

    const qsizetype matches = find.findMatches().size();
    // A default QRect means no scope; a range of a single cell has width and height 1 and is not
    // null.
    const bool inSelection = !find.findScope().isNull();
    // The count keeps the room of its longest text (of up to four digits, in
    // the selection or not: a search in a selected range says so only once it
    // has counted), so the fields beside it stay where they are while the
    // Find field is typed in.
    const QFontMetrics metrics(m_count->font());
    // Takes the widest of six texts, three for each scope, plus 4 pixels. It is set as a minimum,
    // so a longer text can still widen the label.
    int room = 0;
    for (const bool selection : {false, true})
        for (const QString& longest : {DialogText::matchCount(9998, 9999, selection),
                                       DialogText::matchCount(0, 0, selection),
                                       DialogText::replacedCount(9999, selection)})
            room = std::max(room, metrics.horizontalAdvance(longest) + 4);
    m_count->setMinimumWidth(room);
    // An empty search shows nothing, even after a replace. Otherwise a stored Replace All count
    // goes before the match count: after 7 replacements the line tells of the 7, until a change of
    // the search resets it.
    m_count->setText(find.findText().isEmpty() ? QString()
                     : m_replaced ? DialogText::replacedCount(*m_replaced, inSelection)
                                  : DialogText::matchCount(find.findMatchIndex(), int(matches), inSelection));
    QPalette countPalette = m_count->palette();
    QColor countInk = SuiteTheme::textSecondary().resolve(this);
    // No match dims the count to 0.6 of its usual opacity. The ink is resolved again on each
    // refresh, so repeated refreshes don't dim it further.
    if (matches == 0)
        countInk.setAlphaF(countInk.alphaF() * 0.6f);
    countPalette.setColor(QPalette::WindowText, countInk);
    m_count->setPalette(countPalette);

    // Only the buttons are gated here; Return in the two fields calls the commands whether or not
    // there are matches.
    for (QWidget* needsMatch : {static_cast<QWidget*>(m_previous), static_cast<QWidget*>(m_next),
                                static_cast<QWidget*>(m_replaceOne), static_cast<QWidget*>(m_replaceAll)})
        needsMatch->setEnabled(matches > 0);

    const auto showOption = [](QToolButton* button, bool on) {
        button->setChecked(on);
        QFont font = button->font();
        font.setBold(on);
        button->setFont(font);
    };
    showOption(m_matchCase, find.findMatchCase());
    showOption(m_entireCell, find.findMatchEntireCell());
    showOption(m_formulas, find.findSearchFormulas());

    // The button that opens the replace controls and the controls themselves take turns.
    const bool replacing = find.showReplaceBar();
    m_showReplace->setVisible(!replacing);
    m_replaceGroup->setVisible(replacing);
    m_replaceOne->setVisible(replacing);
    m_replaceAll->setVisible(replacing);
}

// Brings the widget in line with showFindBar. It returns early when both agree, which also ends
// the round started when a refused entry sets the flag back to false.
void FindBar::followVisibility() {
    const bool shown = m_editor.state().find.showFindBar();
    if (shown == isVisible())
        return;
    if (shown) {
        // However it was asked for, the bar opens once the cell being typed
        // in has its entry; a refused entry keeps it shut.
        if (!m_editor.values().endEntry()) {
            // Both flags go back, so a refused opening doesn't leave the replace part switched on
            // for the next one.
            auto action = m_editor.state().action();
            m_editor.state().find.showFindBar = false;
            m_editor.state().find.showReplaceBar = false;
            return;
        }
        build();
        setVisible(true);
        // The old search text is selected, so typing replaces it at once.
        m_find->setFocus(Qt::ShortcutFocusReason);
        m_find->selectAll();
        return;
    }
    // Asked before hiding, because Qt moves the focus away from a hidden widget. The signal is
    // sent only when the bar held the keyboard; closing it while the user works elsewhere leaves
    // the focus alone.
    const QWidget* focus = QApplication::focusWidget();
    const bool hadKeyboard = focus && isAncestorOf(focus);
    setVisible(false);
    if (hadKeyboard)
        emit keyboardReleased();
}

void FindBar::showFind(bool replace) {
    // A search leaves the cell being typed in: its entry ends first.
    if (!m_editor.values().endEntry())
        return;
    {
        // This block ends the action before the field is given the focus below. `replace` only
        // switches the replace controls on: a plain find leaves them as they are.
        EditorState& state = m_editor.state();
        auto action = state.action();
        state.find.showFindBar = true;
        if (replace)
            state.find.showReplaceBar = true;
    }
    // Needed here as well as in followVisibility(): for a bar already open the flag doesn't
    // change, and a repeated request still has to focus the field and select its text.
    build();
    m_find->setFocus(Qt::ShortcutFocusReason);
    m_find->selectAll();
}

// Ends the search as well as hiding the bar: text, matches and scope are cleared, while the
// replacement text and the three options stay for the next opening.
void FindBar::closeBar() {
    EditorState& state = m_editor.state();
    auto action = state.action();
    state.find.showFindBar = false;
    state.find.showReplaceBar = false;
    state.find.findText = QString();
    state.find.findMatches = QList<CellAddress>();
    state.find.findScope = QRect();
}

// Differs from closeBar() in leaving showReplaceBar alone, so a bar left with Escape comes back
// with its replace controls if it had them.
void FindBar::escape() {
    EditorState& state = m_editor.state();
    auto action = state.action();
    state.find.showFindBar = false;
    state.find.findText = QString();
    state.find.findMatches = QList<CellAddress>();
    state.find.findScope = QRect();
}

// Stores the text first, as performFind() takes no argument and has to find it in the state; both
// happen in one action.
void FindBar::setFindText(const QString& text) {
    EditorState& state = m_editor.state();
    auto action = state.action();
    state.find.findText = text;
    m_editor.find().performFind();
}

// Handles Escape in the two fields. Returning true keeps the key from the field and from whatever
// would get it next; other events go on as usual.
bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_find || watched == m_replace) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        escape();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The action belongs to the window and not to the bar, since Qt doesn't fire the shortcuts of a
// hidden widget and this one has to open the bar. The connection has the bar as its context, so it
// ends with the bar even if the window's action lives on.
void FindBar::addReplaceActionTo(QWidget* window) {
    auto* action = new QAction(tr("Replace..."), window);
    action->setObjectName(QStringLiteral("actionReplace"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    connect(action, &QAction::triggered, this, [this] { showFind(true); });
}
