/*
 * Builds the row of formatting controls once, largely from tables of menu entries, and afterwards
 * updates it in place. Clicks reach the editor through the callbacks in its action table, through
 * flags and dialog values in its state, or through undo and redo actions handed in later. The
 * state's settled signal leads back to refresh(), which reads the current cell's format and the
 * dialog predicate and brings buttons, titles and symbols up to date. The colour popups follow
 * flags in the state rather than the clicks themselves. The add functions append to one layout, so
 * their call order is the order on screen.
 */
#include "app/FormatBar.h"

#include "app/ColorGridPopup.h"
#include "editor/EditorController.h"
#include "uicomponents/IconSet.h"
#include "uicomponents/KitPrimitives.h"
#include "themes/SuiteTheme.h"
#include "uicomponents/SystemFontPicker.h"
#include "app/TbIconButton.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>

namespace {

constexpr int kMenuButtonWidth = 36;
constexpr int kMenuButtonHeight = 30;

// The vertical line between groups: 1 x 20 with 4 on either side.
class ToolbarDivider : public QWidget {
public:
    explicit ToolbarDivider(QWidget* parent) : QWidget(parent) { setFixedSize(9, 20); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The colour is resolved at each paint, so the divider keeps no colour that would have to
        // be renewed.
        p.fillRect(QRect(4, 0, 1, 20), SuiteTheme::dividerColor().resolve(this));
    }
};

// Makes a button that opens its menu at once when pressed and never takes the keyboard focus, so
// using it does not pull the focus from where the user is typing. The caller adds the menu, the
// face and the size.
QToolButton* menuFace(QWidget* parent, const QString& name) {
    auto* button = new QToolButton(parent);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(name);
    button->setAccessibleName(name);
    return button;
}

} // namespace

// One entry of a toolbar menu: a command (calling an editor action, or
// opening a dialog), a divider, or a submenu.
struct FormatBar::Entry {
    enum Kind { Command, Divider, Submenu } kind = Command;
    QString title;
    QString icon;
    std::function<void(LumeraEditorActions&)> run;
    std::optional<PresentedSheet> opens;   // sets the presented dialog
    std::optional<PresentedSheet> needs;   // disabled while that dialog has no content
    QString objectName;
    QList<Entry> children;

    static Entry command(QString title, QString icon, std::function<void(LumeraEditorActions&)> run) {
        return {Command, std::move(title), std::move(icon), std::move(run), {}, {}, {}, {}};
    }
    // The same dialog goes into both `opens` and `needs`, so an entry that opens a dialog is also
    // disabled while that dialog is unavailable.
    static Entry dialog(QString title, QString icon, PresentedSheet sheet) {
        return {Command, std::move(title), std::move(icon), {}, sheet, sheet, {}, {}};
    }
    static Entry divider() { return {Divider, {}, {}, {}, {}, {}, {}, {}}; }
    static Entry submenu(QString title, QList<Entry> children) {
        return {Submenu, std::move(title), {}, {}, {}, {}, {}, std::move(children)};
    }
};

const QList<int>& FormatBar::fontSizes() {
    static const QList<int> sizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72};
    return sizes;
}

// Cuts the fraction off rather than rounding: 10.5 gives "10", and a missing size counts as 12.
// The limit is 2 to the power of 63, from which on the conversion to qint64 would be undefined;
// the finite test also catches NaN, which would pass the comparison.
QString FormatBar::fontSizeText(std::optional<double> size) {
    const double points = size.value_or(12.0);
    const double whole = std::trunc(points);
    // Beyond a 64-bit integer (or not a number at all) there is no size to show.
    if (!std::isfinite(whole) || std::fabs(whole) >= 9.2233720368547758e18)
        return QStringLiteral("—");
    return QString::number(qint64(whole));
}

// Works without an editor too: the controls are then built, but refresh() returns at once and
// nothing is connected to a state. With an editor, the closing refresh() needs the buttons, menus
// and actions created above it, so it has to stay last.
FormatBar::FormatBar(EditorController* editor, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_scroll(new QScrollArea(this)), m_row(new QWidget) {
    setObjectName(QStringLiteral("formatBar"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setFixedHeight(minimumRowHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->horizontalScrollBar()->setFixedHeight(4);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Wheel events over the row arrive at the viewport, so the filter belongs there and not on the
    // scroll area.
    m_scroll->viewport()->installEventFilter(this);
    m_row->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    // The scroll area takes ownership of m_row, which was created without a parent. Its layout is
    // set before this call because a layout added later would leave the row invisible.
    m_scroll->setWidget(m_row);
    outer->addWidget(m_scroll, 1);

    // The action is looked up at the click, so the button can be built before setEditActions()
    // supplies it; until then a click does nothing.
    addIconButton(QStringLiteral("arrow.uturn.backward"), tr("Undo (Ctrl+Z)"), [this] {
        if (m_undo)
            m_undo->trigger();
    });
    addIconButton(QStringLiteral("arrow.uturn.forward"), tr("Redo (Ctrl+Shift+Z)"), [this] {
        if (m_redo)
            m_redo->trigger();
    });
    addDivider();

    m_fontPicker = new SystemFontPicker(m_editor ? m_editor->state().view.selectedFont() : QString(), 140, m_row);
    m_fontPicker->setFocusPolicy(Qt::NoFocus);
    // The family goes into the state as well as the cells: refresh() copies the state's font back
    // to the picker when the two differ, so a choice missing from the state would be reverted
    // there.
    connect(m_fontPicker, &SystemFontPicker::selectedFontChanged, this, [this](const QString& family) {
        if (!m_editor)
            return;
        auto action = m_editor->state().action();
        m_editor->state().view.selectedFont = family;
        m_editor->formats().setFontName(family);
    });
    row->addWidget(m_fontPicker);
    m_controls.append(m_fontPicker);

    // This button has no tooltip; its name goes to accessibility alone, and refresh() supplies the
    // current size as text and description.
    m_fontSize = menuFace(m_row, QString());
    m_fontSize->setToolTip(QString());
    m_fontSize->setAccessibleName(tr("Font Size"));
    m_fontSize->setFixedSize(52, 26);
    m_fontSize->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* sizes = new QMenu(m_fontSize);
    for (int size : fontSizes()) {
        connect(sizes->addAction(QString::number(size)), &QAction::triggered, this,
                [this, size] { actions().setFontSize(double(size)); });
    }
    m_fontSize->setMenu(sizes);
    row->addWidget(m_fontSize);
    m_controls.append(m_fontSize);
    addDivider();

    // Bold and italic are kept in members because refresh() lights them by the current cell.
    m_bold = addIconButton(QStringLiteral("bold"), tr("Bold (Ctrl+B)"), [this] { actions().toggleBold(); });
    m_italic = addIconButton(QStringLiteral("italic"), tr("Italic (Ctrl+I)"), [this] { actions().toggleItalic(); });
    addMenu(tr("Underline & Strikethrough"), QStringLiteral("underline"),
            {Entry::command(tr("Underline"), QStringLiteral("underline"), [](auto& a) { a.toggleUnderline(); }),
             Entry::command(tr("Strikethrough"), QStringLiteral("strikethrough"),
                            [](auto& a) { a.toggleStrikethrough(); })});
    addDivider();

    // Returns a callback that owns its code as a QString, so it does not depend on the pointer it
    // was made from. The codes are read as UTF-8 because some hold symbols such as € or zł.
    const auto format = [](int id, const char* code) {
        return [id, code = QString::fromUtf8(code)](LumeraEditorActions& a) { a.setNumberFormatById(id, code); };
    };
    QList<Entry> currencies;
    // Each row pairs a menu title with a format code. The code fixes where the symbol stands:
    // "[$€-407]#,##0.00" puts it before the number, "#,##0.00 [$zł-415]" after it with a space.
    const struct {
        const char* title;
        const char* code;
    } currencyTable[] = {
        {"$ US Dollar", "$#,##0.00"},
        {"€ Euro", "[$€-407]#,##0.00"},
        {"£ British Pound", "[$£-809]#,##0.00"},
        {"¥ Japanese Yen", "[$¥-804]#,##0"},
        {"zł Polish Zloty", "#,##0.00 [$zł-415]"},
        {"CHF Swiss Franc", "[$CHF-807] #,##0.00"},
        {"kr Swedish Krona", "[$kr-41D] #,##0.00"},
        {"R$ Brazilian Real", "[$R$-416] #,##0.00"},
        {"₹ Indian Rupee", "[$₹-4009]#,##0.00"},
        {"C$ Canadian Dollar", "[$C$-1009]#,##0.00"},
        {"A$ Australian Dollar", "[$A$-C09]#,##0.00"},
    };
    // The currencies all pass the id 44, so the code is what tells them apart. The entries for 1
    // to 4 decimals likewise share the id 2.
    for (const auto& c : currencyTable)
        currencies.append(Entry::command(QString::fromUtf8(c.title), {}, format(44, c.code)));
    currencies.append(Entry::divider());
    Entry other = Entry::command(tr("Other…"), {}, [](auto& a) { a.showCustomNumberFormat(); });
    // This entry runs an editor action instead of setting the dialog itself, so `opens` stays
    // empty and `needs` is set by hand to have it disabled with its dialog.
    other.needs = PresentedSheet::CustomNumberFormat;
    currencies.append(other);
    addMenu(tr("Number Format"), QStringLiteral("textformat.123"),
            {Entry::command(tr("General"), QStringLiteral("number"), format(0, "General")), Entry::divider(),
             Entry::submenu(tr("Currency"), currencies),
             Entry::command(tr("Percentage (%)"), QStringLiteral("percent"), format(10, "0.00%")),
             Entry::submenu(tr("Number"),
                            {Entry::command(tr("0 decimals"), {}, format(1, "0")),
                             Entry::command(tr("1 decimal"), {}, format(2, "0.0")),
                             Entry::command(tr("2 decimals"), {}, format(2, "0.00")),
                             Entry::command(tr("3 decimals"), {}, format(2, "0.000")),
                             Entry::command(tr("4 decimals"), {}, format(2, "0.0000")), Entry::divider(),
                             Entry::command(tr("With thousands: 1,234.00"), {}, format(4, "#,##0.00"))}),
             Entry::command(tr("Date"), QStringLiteral("calendar"), format(14, "m/d/yyyy")), Entry::divider(),
             Entry::command(tr("Increase Decimal"), QStringLiteral("arrow.right"), [](auto& a) { a.increaseDecimal(); }),
             Entry::command(tr("Decrease Decimal"), QStringLiteral("arrow.left"),
                            [](auto& a) { a.decreaseDecimal(); })});

    // The style is captured by value, so each entry carries its own and all share the one action
    // setBordersStyle.
    const auto borders = [](BorderStyle style) { return [style](LumeraEditorActions& a) { a.setBordersStyle(style); }; };
    addMenu(tr("Borders"), QStringLiteral("square.grid.3x3"),
            {Entry::command(tr("All Borders"), QStringLiteral("square.grid.3x3"), borders(BorderStyle::All)),
             Entry::command(tr("Outside Borders"), QStringLiteral("square"), borders(BorderStyle::Outside)),
             Entry::command(tr("No Borders"), QStringLiteral("square.dashed"), borders(BorderStyle::None)),
             Entry::divider(),
             Entry::command(tr("Thick Bottom"), QStringLiteral("rectangle.bottomhalf.filled"),
                            borders(BorderStyle::ThickBottom))});

    m_fillButton = addColorButton(tr("Fill Color"), QStringLiteral("paintbrush.fill"), QColor(255, 204, 0, 178));
    m_textButton = addColorButton(tr("Text Color"), QStringLiteral("textformat"), QColor(255, 59, 48));
    // Without an editor there are no flags to follow, and the two colour buttons stay unconnected.
    if (m_editor) {
        for (const bool fill : {true, false}) {
            QToolButton* button = fill ? m_fillButton : m_textButton;
            // The lambdas below capture this reference, which names a member of the editor's state
            // and not the loop's local variable. The state therefore has to live as long as these
            // connections.
            Observable<bool>& flag = fill ? m_editor->state().dialogs.showFillColorPopover
                                          : m_editor->state().dialogs.showTextColorPopover;
            // The click just flips the flag. Showing and hiding is left to the observer below, so
            // anything else that changes the flag opens or closes the popup in the same way.
            connect(button, &QToolButton::clicked, this, [this, &flag] {
                auto action = m_editor->state().action();
                flag = !flag();
            });
            // Opening goes through colorPopup(), which creates the popup when needed; closing
            // looks at the member directly, so a popup that was never opened is not built just to
            // be hidden.
            flag.onChange(this, [this, button, &flag, fill] {
                if (flag())
                    colorPopup(fill)->popupBelow(button);
                else if (ColorGridPopup* open = fill ? m_fillPopup : m_textPopup)
                    open->hide();
            });
        }
    }

    TbIconButton* conditional = addIconButton(QStringLiteral("paintbrush.pointed"),
                                              tr("Conditional Formatting (Open dialog)"),
                                              [this] { openDialog(PresentedSheet::ConditionalFormat); });
    // Registered by hand, since icon buttons do not pass through buildMenu(), which does this for
    // menu entries.
    m_dialogControls.append({conditional, PresentedSheet::ConditionalFormat});

    const auto align = [](CellAlignment alignment) {
        return [alignment](LumeraEditorActions& a) { a.setAlignment(alignment); };
    };
    addMenu(tr("Alignment & Layout"), QStringLiteral("text.alignleft"),
            {Entry::command(tr("Align Left"), QStringLiteral("text.alignleft"), align(CellAlignment::Left)),
             Entry::command(tr("Center"), QStringLiteral("text.aligncenter"), align(CellAlignment::Center)),
             Entry::command(tr("Align Right"), QStringLiteral("text.alignright"), align(CellAlignment::Right)),
             Entry::divider(),
             Entry::command(tr("Wrap Text"), QStringLiteral("arrow.turn.down.right"), [](auto& a) { a.toggleWrapText(); }),
             Entry::command(tr("Merge Cells"), QStringLiteral("rectangle.on.rectangle.slash"),
                            [](auto& a) { a.mergeCells(); })});
    addDivider();

    addMenu(tr("Insert"), QStringLiteral("plus.square"),
            {Entry::command(tr("AutoSum"), QStringLiteral("sum"), [](auto& a) { a.insertAutoSum(); }),
             Entry::dialog(tr("Chart…"), QStringLiteral("chart.bar"), PresentedSheet::ChartInsert),
             Entry::dialog(tr("Comment"), QStringLiteral("text.bubble"), PresentedSheet::CommentEditor),
             Entry::divider(),
             Entry::command(tr("Insert Row Above"), QStringLiteral("plus"), [](auto& a) { a.insertRowAbove(); }),
             Entry::command(tr("Insert Column Left"), QStringLiteral("plus"), [](auto& a) { a.insertColumnLeft(); }),
             Entry::command(tr("Delete Row"), QStringLiteral("minus"), [](auto& a) { a.deleteRow(); }),
             Entry::command(tr("Delete Column"), QStringLiteral("minus"), [](auto& a) { a.deleteColumn(); })});

    Entry filter = Entry::command(tr("Auto Filter"), QStringLiteral("line.3.horizontal.decrease"),
                                  [](auto& a) { a.toggleAutoFilter(); });
    // The name lets the finished action be found again below; the title would not do, as it is
    // translated and refresh() changes it.
    filter.objectName = QStringLiteral("autoFilterAction");
    Entry freeze = Entry::command(tr("Freeze Panes"), QStringLiteral("snowflake"), [](auto& a) { a.toggleFreezePanes(); });
    freeze.objectName = QStringLiteral("freezePanesAction");
    QToolButton* data = addMenu(
        tr("Data"), QStringLiteral("tablecells"),
        {Entry::command(tr("Sort A to Z"), QStringLiteral("arrow.up"), [](auto& a) { a.sortAscending(); }),
         Entry::command(tr("Sort Z to A"), QStringLiteral("arrow.down"), [](auto& a) { a.sortDescending(); }),
         Entry::dialog(tr("Custom Sort…"), QStringLiteral("arrow.up.arrow.down"), PresentedSheet::Sort),
         Entry::divider(), filter, Entry::divider(), freeze});
    // Both names must match those given to the entries above: findChild() returns null for an
    // unknown name, and refresh() uses the two pointers without a test.
    m_autoFilter = data->menu()->findChild<QAction*>(QStringLiteral("autoFilterAction"));
    m_freezePanes = data->menu()->findChild<QAction*>(QStringLiteral("freezePanesAction"));
    addDivider();

    TbIconButton* pdf = addIconButton(QStringLiteral("arrow.down.doc"), tr("Export as PDF (Open dialog)"),
                                      [this] { openDialog(PresentedSheet::ExportPDF); });
    m_dialogControls.append({pdf, PresentedSheet::ExportPDF});
    // The stretch takes up spare width, so the controls keep to the left when the row is wider
    // than they need.
    row->addStretch(1);

    // The find button stays outside the scrolling row.
    auto* trailing = new QHBoxLayout;
    trailing->setContentsMargins(0, 4, 8, 4);
    trailing->setSpacing(6);
    trailing->addWidget(new ToolbarDivider(this));
    // Its parent is the bar and not m_row, so it stays in view when the row is scrolled sideways.
    m_find = new TbIconButton(QStringLiteral("magnifyingglass"), tr("Find (Ctrl+F)"), this);
    connect(m_find, &TbIconButton::clicked, this, [this] {
        if (!m_editor)
            return;
        auto action = m_editor->state().action();
        m_editor->state().find.showFindBar = !m_editor->state().find.showFindBar();
    });
    trailing->addWidget(m_find);
    outer->addLayout(trailing);

    // refresh() is tied to this one signal instead of to each value it reads, so whatever it shows
    // has to be settled state.
    if (m_editor)
        connect(&m_editor->state(), &EditorState::settled, this, &FormatBar::refresh);
    refresh();
}

// The table is fetched anew at each call, so callbacks filled in after the bar was built, as on
// the window's first show, are the ones that run. Without an editor, bars share one default table.
LumeraEditorActions& FormatBar::actions() const {
    static LumeraEditorActions none;
    return m_editor ? m_editor->state().editorActions : none;
}

// Stores the pointers without taking ownership. Either may be null, which makes its button do
// nothing.
void FormatBar::setEditActions(QAction* undo, QAction* redo) {
    m_undo = undo;
    m_redo = redo;
}

// Until a predicate is set, refresh() disables each registered dialog control; refreshing here
// puts the new answers into effect at once instead of at the next settled signal.
void FormatBar::setDialogAvailable(std::function<bool(PresentedSheet)> available) {
    m_dialogAvailable = std::move(available);
    refresh();
}

// Just records which dialog is wanted in the state; no window is created here.
void FormatBar::openDialog(PresentedSheet sheet) {
    if (!m_editor)
        return;
    auto action = m_editor->state().action();
    m_editor->state().dialogs.presentedSheet = sheet;
}

TbIconButton* FormatBar::addIconButton(const QString& icon, const QString& help, std::function<void()> run) {
    auto* button = new TbIconButton(icon, help, m_row);
    connect(button, &TbIconButton::clicked, this, std::move(run));
    m_row->layout()->addWidget(button);
    m_controls.append(button);
    return button;
}

// The cast is needed because QLayout::addWidget takes no alignment. Without it the 20-high line
// could not be centred in the taller row this way.
void FormatBar::addDivider() {
    auto* divider = new ToolbarDivider(m_row);
    static_cast<QHBoxLayout*>(m_row->layout())->addWidget(divider, 0, Qt::AlignVCenter);
    m_controls.append(divider);
}

// Builds one menu level and calls itself for submenus, which become children of their menu. As a
// side effect, entries with `needs` are registered in m_dialogControls from any depth, so "Other…"
// inside Currency is enabled and disabled like a top-level entry.
QMenu* FormatBar::buildMenu(const QList<Entry>& entries, QWidget* parent) {
    auto* menu = new QMenu(parent);
    QList<QPair<QAction*, QString>> symbols;
    for (const Entry& entry : entries) {
        if (entry.kind == Entry::Divider) {
            menu->addSeparator();
            continue;
        }
        if (entry.kind == Entry::Submenu) {
            QMenu* sub = buildMenu(entry.children, menu);
            sub->setTitle(literalMenuText(entry.title));
            menu->addMenu(sub);
            continue;
        }
        QAction* action = menu->addAction(literalMenuText(entry.title));
        if (!entry.icon.isEmpty())
            symbols.append({action, entry.icon});
        if (!entry.objectName.isEmpty())
            action->setObjectName(entry.objectName);
        if (entry.needs)
            m_dialogControls.append({action, *entry.needs});
        // Copied because `entry` refers to a list that need not outlive this call, while the
        // connection lasts as long as the action.
        const std::function<void(LumeraEditorActions&)> run = entry.run;
        const std::optional<PresentedSheet> opens = entry.opens;
        // The callback is read when the entry is chosen.
        connect(action, &QAction::triggered, this, [this, run, opens] {
            if (opens)
                openDialog(*opens);
            else if (run)
                run(actions());
        });
    }
    // The symbols are read from their files when the menu first opens, before it takes its size.
    if (!symbols.isEmpty()) {
        // Each level has its own list and its own connection, so opening a menu reads no symbols
        // of its submenus. The single-shot connection drops out after the first opening, and with
        // it the captured list.
        connect(
            menu, &QMenu::aboutToShow, menu,
            [symbols] {
                for (const auto& [action, icon] : symbols)
                    action->setIcon(IconSet::icon(icon));
            },
            Qt::SingleShotConnection);
    }
    return menu;
}

// The translated name is also the key in m_menus. refresh() looks buttons up by the same text and
// uses the result without a test, so a name changed here has to be changed there too.
QToolButton* FormatBar::addMenu(const QString& name, const QString& icon, const QList<Entry>& entries) {
    QToolButton* button = menuFace(m_row, name);
    button->setIcon(IconSet::icon(icon));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(kMenuButtonWidth, kMenuButtonHeight);
    button->setMenu(buildMenu(entries, button));
    m_row->layout()->addWidget(button);
    m_controls.append(button);
    m_menus.insert(name, button);
    return button;
}

QToolButton* FormatBar::addColorButton(const QString& name, const QString& icon, const QColor& bar) {
    auto* button = new QToolButton(m_row);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setFixedSize(30, 30);
    // The symbol over a fixed colour bar, which never shows the cell's colour.
    const qreal ratio = devicePixelRatioF();
    // The pixmap has real device pixels but is painted in logical ones: at a ratio of 2 it is 40 x
    // 40, and the drawing below still works in a 20 x 20 square.
    QPixmap face(QSize(20, 20) * ratio);
    face.setDevicePixelRatio(ratio);
    face.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the icon.
        QPainter p(&face);
        p.setRenderHint(QPainter::Antialiasing);
        p.drawPixmap(3, 0, IconSet::tinted(icon, 14, palette().color(QPalette::WindowText), ratio));
        p.setPen(Qt::NoPen);
        p.setBrush(bar);
        // 3 + 14 + 3 = 20 centres the bar across the face, and its top at 16 leaves a gap of 2
        // below a symbol 14 high.
        p.drawRoundedRect(QRectF(3, 16, 14, 3), 1, 1);
    }
    button->setIcon(QIcon(face));
    button->setIconSize(QSize(20, 20));
    m_row->layout()->addWidget(button);
    m_controls.append(button);
    return button;
}

// Creates the popup at the first request and returns the same one afterwards. `popup` is a
// reference to the member, so the assignment below stores the new object; with a plain pointer
// each call would build another.
ColorGridPopup* FormatBar::colorPopup(bool fill) {
    ColorGridPopup*& popup = fill ? m_fillPopup : m_textPopup;
    if (popup)
        return popup;
    popup = fill ? new ColorGridPopup(tr("Fill Color"), ColorGridPopup::fillPalette(), tr("No Fill"), this)
                 : new ColorGridPopup(tr("Text Color"), ColorGridPopup::textPalette(),
                                      tr("Automatic (Black)"), this);
    if (!m_editor)
        return popup;
    Observable<bool>& flag = fill ? m_editor->state().dialogs.showFillColorPopover
                                  : m_editor->state().dialogs.showTextColorPopover;
    // Picks one of two callbacks in the action table by `fill`. An empty value stands for the
    // popup's "no colour" choice.
    const auto apply = [this, fill](const std::optional<QString>& hex) {
        LumeraEditorActions& a = actions();
        (fill ? a.setFillColorForSelection : a.setTextColorForSelection)(hex);
    };
    // Closing means clearing the flag, whose observer hides the popup. The popup's own closed
    // signal ends here too; otherwise the flag would stay true and the next click on the button
    // would turn it to false instead of opening the popup.
    const auto close = [this, &flag] {
        if (!m_editor)
            return;
        auto action = m_editor->state().action();
        flag = false;
    };
    // The colour is applied before the flag is cleared, so the popup is still up while the cells
    // change.
    connect(popup, &ColorGridPopup::colorChosen, this, [apply, close](const QString& hex) {
        apply(hex);
        close();
    });
    connect(popup, &ColorGridPopup::noColorChosen, this, [apply, close] {
        apply(std::nullopt);
        close();
    });
    connect(popup, &ColorGridPopup::closed, this, close);
    return popup;
}

// Runs after each settled signal, so texts and symbols are compared with what is shown and
// replaced only when they differ. The bar is never the source of these values; it copies them from
// the state and the document.
void FormatBar::refresh() {
    if (!m_editor)
        return;
    const EditorState& s = m_editor->state();
    const CellFormatSnapshot format = m_editor->access().currentCellFormatSnapshot();
    m_bold->setActive(format.isBold);
    m_italic->setActive(format.isItalic);
    m_find->setActive(s.find.showFindBar());

    // A cell without a size of its own shows the workbook's.
    const QString size =
        fontSizeText(format.fontSize ? format.fontSize : m_editor->binding().document().defaultFontSize);
    if (m_fontSize->text() != size) {
        m_fontSize->setText(size);
        m_fontSize->setAccessibleDescription(size);
    }
    // The picker follows the font kept in the state, not the snapshot of the cell used for the
    // other controls.
    if (m_fontPicker->selectedFont() != s.view.selectedFont())
        m_fontPicker->setSelectedFont(s.view.selectedFont());

    // One button stands for both formats, so either of them tints it. The last tint is remembered
    // to avoid drawing the symbol again at each refresh.
    const bool tinted = format.isUnderline || format.isStrikethrough;
    if (m_underlineTinted != tinted) {
        m_underlineTinted = tinted;
        const QColor ink = tinted ? SuiteTheme::accentBlue().resolve(this) : palette().color(QPalette::WindowText);
        m_menus.value(tr("Underline & Strikethrough"))
            ->setIcon(QIcon(IconSet::tinted(QStringLiteral("underline"), 16, ink, devicePixelRatioF())));
    }

    // Left is the starting value, so an alignment not named below shows the left symbol.
    QString alignIcon = QStringLiteral("text.alignleft");
    if (format.alignment == CellAlignment::Right)
        alignIcon = QStringLiteral("text.alignright");
    else if (format.alignment == CellAlignment::Center)
        alignIcon = QStringLiteral("text.aligncenter");
    else if (format.alignment == CellAlignment::Justify)
        alignIcon = QStringLiteral("text.justify");
    if (alignIcon != m_alignmentIcon) {
        m_alignmentIcon = alignIcon;
        m_menus.value(tr("Alignment & Layout"))->setIcon(IconSet::icon(alignIcon));
    }

    // The title names what the next click will do, not the present state: with a filter on, it
    // reads "Remove Filter".
    const QString filterTitle =
        m_editor->access().autoFilterOnActiveSheet() ? tr("Remove Filter") : tr("Auto Filter");
    if (m_autoFilter->text() != filterTitle)
        m_autoFilter->setText(filterTitle);
    const QList<Sheet>& sheets = m_editor->document().sheets;
    const int index = s.selection.activeSheetIndex();
    // The index is tested before the list is read; one out of range, such as with no sheet, counts
    // as not frozen. Frozen rows or frozen columns alone are enough.
    const bool frozen = index >= 0 && index < sheets.size() &&
                        (sheets[index].frozenRows > 0 || sheets[index].frozenColumns > 0);
    const QString freezeTitle = frozen ? tr("Unfreeze Panes") : tr("Freeze Panes");
    if (m_freezePanes->text() != freezeTitle)
        m_freezePanes->setText(freezeTitle);

    // The list mixes menu actions and buttons. QObject, their common base, has no setEnabled(), so
    // each is cast to its own type first.
    for (const auto& [control, sheet] : std::as_const(m_dialogControls)) {
        const bool available = m_dialogAvailable && m_dialogAvailable(sheet);
        if (auto* action = qobject_cast<QAction*>(control))
            action->setEnabled(available);
        else if (auto* widget = qobject_cast<QWidget*>(control))
            widget->setEnabled(available);
    }
}

bool FormatBar::eventFilter(QObject* watched, QEvent* event) {
    // The wheel scrolls the row sideways.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        // The larger of the two movements counts, so a sideways wheel or touchpad works as well as
        // an upright one; on a tie the vertical one is taken.
        const int steps = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
        QScrollBar* bar = m_scroll->horizontalScrollBar();
        // A usual wheel notch of 120 moves the row by 60. Turning the wheel up gives a positive
        // value and moves towards the left end; the scroll bar itself limits the result to its
        // range.
        bar->setValue(bar->value() - steps / 2);
        // Reporting the event as handled keeps the scroll area from acting on the same wheel
        // movement again.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
