/*
 * Checks the format bar by building a real one over a one-sheet document and clicking or
 * triggering its controls. The fixture swaps editor actions for lambdas that append a line to a
 * list, so a command shows up as text such as "size 14" while the cell stays as it was. State
 * flows the other way too: tests change a cell through the binding, or the editor state inside an
 * action scope, and then read what the bar shows. Several tests reach controls by their position
 * in the bar, so a change of order affects more than the test of that order.
 */
#include "app/ColorGridPopup.h"
#include "editor/EditorController.h"
#include "app/FormatBar.h"
#include "support/GuiTestEnvironment.h"
#include "app/TbIconButton.h"
#include "editor/Preferences.h"

#include <QAction>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// A format bar over one sheet, its editor's actions replaced by recorders.
struct Bar {
    explicit Bar(int width = 1200)
        : binding(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 10, 5)})),
          settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat),
          editor(binding, nullptr, &preferences, QLocale::c()) {
        // The recorders are in place before the bar is built and capture this, so the fixture must
        // stay where it was constructed.
        LumeraEditorActions& a = editor.state().editorActions;
        a.setNumberFormatById = [this](int id, const QString& code) {
            calls << QStringLiteral("format %1 %2").arg(id).arg(code);
        };
        a.setFontSize = [this](double size) { calls << QStringLiteral("size %1").arg(size); };
        // An empty optional is logged as "none", which keeps clearing a colour apart from choosing
        // one.
        a.setFillColorForSelection = [this](const std::optional<QString>& hex) {
            calls << QStringLiteral("fill ") + hex.value_or(QStringLiteral("none"));
        };
        a.setTextColorForSelection = [this](const std::optional<QString>& hex) {
            calls << QStringLiteral("text ") + hex.value_or(QStringLiteral("none"));
        };
        a.toggleAutoFilter = [this] { calls << QStringLiteral("filter"); };
        a.toggleFreezePanes = [this] { calls << QStringLiteral("freeze"); };
        a.showCustomNumberFormat = [this] { calls << QStringLiteral("custom"); };
        a.toggleBold = [this] { calls << QStringLiteral("bold"); };
        bar = new FormatBar(&editor);
        bar->resize(width, FormatBar::minimumRowHeight);
        showActive(bar);
    }
    ~Bar() { delete bar; }
    EditorState& state() { return editor.state(); }
    // Changes the format of A1 in the document itself, past the recorded actions, so it adds
    // nothing to the list of calls. The format is copied, changed and set back as a whole, which
    // keeps its other fields.
    void setCell(const std::function<void(CellFormat&)>& change) {
        binding.modify([&](LumeraDocument& d) {
            Cell* cell = d.sheets[0].cellPtr(0, 0);
            CellFormat f = cell->format();
            change(f);
            cell->setFormat(f);
        });
    }
    QMenu* menu(const char* name) { return bar->menuButton(QString::fromUtf8(name))->menu(); }
    // Compares the whole text, currency signs and ellipsis included, and returns null when nothing
    // matches. Entries whose text follows the state must be looked up by the text they have at
    // that moment.
    static QAction* item(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    QStringList calls;
    // Declared before the settings, whose file lies in this directory: members are destroyed in
    // reverse, so the settings finish writing before the directory is removed.
    QTemporaryDir dir;
    DocumentBinding binding;
    QSettings settings;
    // Must stand between the settings it points to and the editor that takes its address, since
    // members are built in the order they are declared.
    Preferences preferences{&settings};
    EditorController editor;
    // Built last, because it needs the editor, and deleted in the destructor body while the editor
    // and the binding still exist.
    FormatBar* bar;
};

QString accessibleOf(QWidget* w) {
    return w->accessibleName();
}

} // namespace

TEST(FormatBar, HoldsTwentyOneControlsInOrderWithTheirNames) {
    Bar b;
    const QList<QWidget*>& controls = b.bar->controls();
    // Stops the test on a wrong count, because the code below writes to a fixed position in a list
    // of the same length. Dividers count as controls: Bold is at position 6 and Export as PDF at
    // 20.
    ASSERT_EQ(controls.size(), 21);
    QStringList names;
    for (QWidget* w : controls)
        names << (w->accessibleName().isEmpty() ? QStringLiteral("|") : accessibleOf(w));
    // Dividers and the font picker carry no name of their own.
    names[3] = QStringLiteral("font");
    EXPECT_EQ(names, (QStringList{"Undo", "Redo", "|", "font", "Font Size", "|", "Bold", "Italic",
                                  "Underline & Strikethrough", "|", "Number Format", "Borders", "Fill Color",
                                  "Text Color", "Conditional Formatting", "Alignment & Layout", "|", "Insert",
                                  "Data", "|", "Export as PDF"}));
    // Find is not in the list of controls, so its name is checked on its own.
    EXPECT_EQ(b.bar->findButton()->accessibleName(), QStringLiteral("Find"));
    EXPECT_EQ(b.bar->findButton()->toolTip(), QStringLiteral("Find (Ctrl+F)"));
    // Without a focus policy the controls leave the keyboard where it was when they are clicked.
    for (QWidget* w : controls)
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << names[controls.indexOf(w)].toStdString();
}

TEST(FormatBar, BoldFollowsTheCellNeverTheClick) {
    Bar b;
    auto* bold = static_cast<TbIconButton*>(b.bar->controls()[6]);
    EXPECT_FALSE(bold->isChecked());
    QTest::mouseClick(bold, Qt::LeftButton);
    EXPECT_EQ(b.calls, QStringList{"bold"});
    // A checkable button would normally flip itself on a click. Here the recorder changed no cell,
    // so the button has to stay as the cell is.
    EXPECT_FALSE(bold->isChecked());
    b.setCell([](CellFormat& f) { f.isBold = true; });
    EXPECT_TRUE(bold->isChecked());
    {
        auto action = b.state().action();
        // The new cell is B2, which has the default format, so the button goes out although A1 is
        // still bold.
        b.state().selection.selectedCell = CellAddress{1, 1};
    }
    EXPECT_FALSE(bold->isChecked());
}

TEST(FormatBar, FontSizeFaceAndMenu) {
    // No size shows the default 12, and 10.5 loses its fraction and shows 10. NaN, 1e300 and
    // infinity have no value as an int, and converting them would be undefined, so they show a
    // dash.
    const struct {
        std::optional<double> size;
        const char* shown;
    } cases[] = {{std::nullopt, "12"},
                 {10.5, "10"},
                 {100, "100"},
                 {std::nan(""), "—"},
                 {1e300, "—"},
                 {-std::numeric_limits<double>::infinity(), "—"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatBar::fontSizeText(c.size), QString::fromUtf8(c.shown));

    Bar b;
    EXPECT_EQ(b.bar->fontSizeButton()->text(), QStringLiteral("12"));
    b.setCell([](CellFormat& f) { f.fontSize = 14; });
    EXPECT_EQ(b.bar->fontSizeButton()->text(), QStringLiteral("14"));
    QMenu* sizes = b.bar->fontSizeButton()->menu();
    ASSERT_EQ(sizes->actions().size(), 14);
    // The cell has size 14 already, and the pick is still passed on. The double is logged as "14",
    // without decimals.
    Bar::item(sizes, QStringLiteral("14"))->trigger();
    EXPECT_EQ(b.calls, QStringList{"size 14"});
}

TEST(FormatBar, MenusPassTheirFormatsAndFollowState) {
    Bar b;
    QMenu* number = b.menu("Number Format");
    QMenu* currency = Bar::item(number, QStringLiteral("Currency"))->menu();
    // The three currencies share one id and differ in their code: the sign stands before the
    // number for yen and euro and after it for zloty, and yen has no decimal places.
    Bar::item(currency, QStringLiteral("¥ Japanese Yen"))->trigger();
    Bar::item(currency, QStringLiteral("zł Polish Zloty"))->trigger();
    Bar::item(currency, QStringLiteral("€ Euro"))->trigger();
    EXPECT_EQ(b.calls, (QStringList{"format 44 [$¥-804]#,##0", "format 44 #,##0.00 [$zł-415]",
                                    "format 44 [$€-407]#,##0.00"}));
    b.calls.clear();
    QMenu* decimals = Bar::item(number, QStringLiteral("Number"))->menu();
    // Triggers the whole submenu from top to bottom, so the comparison below fixes the number and
    // order of the entries as well as their codes. Five differing codes share only two ids, 2 and
    // 4, so the id alone does not tell them apart.
    for (QAction* a : decimals->actions())
        if (!a->isSeparator())
            a->trigger();
    EXPECT_EQ(b.calls, (QStringList{"format 1 0", "format 2 0.0", "format 2 0.00", "format 2 0.000",
                                    "format 2 0.0000", "format 4 #,##0.00"}));
    b.calls.clear();
    Bar::item(number, QStringLiteral("Date"))->trigger();
    EXPECT_EQ(b.calls, QStringList{"format 14 m/d/yyyy"});

    // "Other…" waits for its dialog.
    QAction* other = Bar::item(currency, QStringLiteral("Other…"));
    EXPECT_FALSE(other->isEnabled());
    // The predicate accepts a single dialog. Setting it is enough to enable an entry that already
    // exists, without building the menu again.
    b.bar->setDialogAvailable([](PresentedSheet s) { return s == PresentedSheet::CustomNumberFormat; });
    EXPECT_TRUE(other->isEnabled());

    // Alignment icon.
    const struct {
        CellAlignment alignment;
        const char* icon;
    } icons[] = {{CellAlignment::Justify, "text.justify"}, {CellAlignment::General, "text.alignleft"},
                 {CellAlignment::Fill, "text.alignleft"},   {CellAlignment::Right, "text.alignright"},
                 {CellAlignment::Center, "text.aligncenter"}};
    // Justify comes first, so the left icon expected for General next has to be a change back and
    // not just the state the bar started in.
    for (const auto& c : icons) {
        b.setCell([&](CellFormat& f) { f.alignment = c.alignment; });
        EXPECT_EQ(b.bar->alignmentIcon(), QString::fromUtf8(c.icon));
    }

    QMenu* data = b.menu("Data");
    EXPECT_TRUE(Bar::item(data, QStringLiteral("Auto Filter")));
    EXPECT_TRUE(Bar::item(data, QStringLiteral("Freeze Panes")));
    {
        auto action = b.state().action();
        // The filter is described by a flag and the id of the sheet it belongs to, both in the
        // view state, whereas the frozen rows below belong to the document.
        b.state().view.autoFilterEnabled = true;
        b.state().view.autoFilterSheetId = b.binding.document().sheets[0].id;
    }
    b.binding.modify([](LumeraDocument& d) { d.sheets[0].frozenRows = 1; });
    // The same commands are now found under their other texts, which shows that the labels
    // followed the state. They still call the toggles.
    Bar::item(data, QStringLiteral("Remove Filter"))->trigger();
    Bar::item(data, QStringLiteral("Unfreeze Panes"))->trigger();
    // Skips the date format, which is still the first entry of the list.
    EXPECT_EQ(b.calls.mid(1), (QStringList{"filter", "freeze"}));
}

TEST(FormatBar, DialogEntriesSetThePresentedSheetWhenAvailable) {
    Bar b;
    QAction* chart = Bar::item(b.menu("Insert"), QStringLiteral("Chart…"));
    auto* pdf = static_cast<TbIconButton*>(b.bar->controls()[20]);
    EXPECT_FALSE(chart->isEnabled());
    EXPECT_FALSE(pdf->isEnabled());
    b.bar->setDialogAvailable([](PresentedSheet) { return true; });
    // Later commands replace the presented sheet directly; none of them needs the one before it to
    // be dismissed first.
    chart->trigger();
    EXPECT_EQ(b.state().dialogs.presentedSheet(), PresentedSheet::ChartInsert);
    QTest::mouseClick(pdf, Qt::LeftButton);
    EXPECT_EQ(b.state().dialogs.presentedSheet(), PresentedSheet::ExportPDF);
    Bar::item(b.menu("Data"), QStringLiteral("Custom Sort…"))->trigger();
    EXPECT_EQ(b.state().dialogs.presentedSheet(), PresentedSheet::Sort);
}

TEST(FormatBar, FindIsLitHoweverTheBarOpened) {
    Bar b;
    QTest::mouseClick(b.bar->findButton(), Qt::LeftButton);
    EXPECT_TRUE(b.state().find.showFindBar());
    EXPECT_TRUE(b.bar->findButton()->isChecked());
    {
        auto action = b.state().action();
        // The click has left the find bar open, so it is closed here and opened again below
        // through the state alone. The button must follow both changes without being clicked.
        b.state().find.showFindBar = false;
    }
    EXPECT_FALSE(b.bar->findButton()->isChecked());
    {
        auto action = b.state().action();
        b.state().find.showFindBar = true;
    }
    EXPECT_TRUE(b.bar->findButton()->isChecked());
}

TEST(FormatBar, ColourPopoversChooseAndAlwaysClearTheirFlag) {
    Bar b;
    EXPECT_EQ(b.bar->fillPopup()->swatches().size(), 60);
    EXPECT_EQ(b.bar->textPopup()->swatches().size(), 50);
    EXPECT_EQ(b.bar->fillPopup()->width(), ColorGridPopup::popupWidth);
    QAbstractButton* white = b.bar->fillPopup()->swatches().first();
    EXPECT_EQ(white->toolTip(), QStringLiteral("White"));
    // The name carries a "#", but the action gets the bare digits, "FFF9C4".
    EXPECT_EQ(b.bar->fillPopup()->swatches()[1]->accessibleName(), QStringLiteral("#FFF9C4"));

    QTest::mouseClick(b.bar->fillButton(), Qt::LeftButton);
    EXPECT_TRUE(b.state().dialogs.showFillColorPopover());
    // The next clicks go into the popup, so the test ends here if it did not open.
    ASSERT_TRUE(b.bar->fillPopup()->isVisible());
    QTest::mouseClick(b.bar->fillPopup()->swatches()[1], Qt::LeftButton);
    EXPECT_FALSE(b.bar->fillPopup()->isVisible());
    EXPECT_FALSE(b.state().dialogs.showFillColorPopover());

    QTest::mouseClick(b.bar->fillButton(), Qt::LeftButton);
    QTest::mouseClick(b.bar->fillPopup()->noColorButton(), Qt::LeftButton);
    QTest::mouseClick(b.bar->textColorButton(), Qt::LeftButton);
    QTest::mouseClick(b.bar->textPopup()->swatches().first(), Qt::LeftButton);
    QTest::mouseClick(b.bar->textColorButton(), Qt::LeftButton);
    QTest::mouseClick(b.bar->textPopup()->noColorButton(), Qt::LeftButton);
    // The first entry comes from the swatch clicked before the popup was opened a second time.
    EXPECT_EQ(b.calls, (QStringList{"fill FFF9C4", "fill none", "text 000000", "text none"}));

    // Escape closes with no choice; the flag follows, unfilled actions too.
    b.state().editorActions = LumeraEditorActions();
    // The recorders are gone from here on, so only the popup and its flag can be checked.
    QTest::mouseClick(b.bar->textColorButton(), Qt::LeftButton);
    ASSERT_TRUE(b.bar->textPopup()->isVisible());
    QTest::keyClick(b.bar->textPopup(), Qt::Key_Escape);
    EXPECT_FALSE(b.bar->textPopup()->isVisible());
    EXPECT_FALSE(b.state().dialogs.showTextColorPopover());
    QTest::mouseClick(b.bar->textColorButton(), Qt::LeftButton);
    QTest::mouseClick(b.bar->textPopup()->swatches()[5], Qt::LeftButton);
    EXPECT_FALSE(b.state().dialogs.showTextColorPopover());
}

TEST(FormatBar, ANarrowRowScrollsAndKeepsFindVisible) {
    Bar b(500);
    QScrollBar* scroll = b.bar->scrollArea()->horizontalScrollBar();
    EXPECT_GT(scroll->maximum(), 0);
    EXPECT_TRUE(b.bar->findButton()->isVisible());
    // The right edge of a QRect is left + width - 1, so a button ending flush with a bar 500 wide
    // gives 499.
    EXPECT_LE(b.bar->findButton()->geometry().right(), 500);
    // One notch of an ordinary vertical wheel, -120 in y and nothing in x, has to move the row
    // sideways.
    QWheelEvent wheel(QPointF(100, 10), QPointF(100, 10), {}, QPoint(0, -120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(b.bar->scrollArea()->viewport(), &wheel);
    EXPECT_GT(scroll->value(), 0);

    Bar wide(1400);
    EXPECT_EQ(wide.bar->scrollArea()->horizontalScrollBar()->maximum(), 0);
}
