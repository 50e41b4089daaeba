/*
 * Checks the column width and row height dialogs: stepping the number in the field, confirming it,
 * auto-fitting and the placeholder. A test sets the field's text, calls a command, then looks at
 * the field, the view's size and the sheet's size, which use different units. confirm() returns a
 * refusal text, or an empty string when there is nothing to refuse. The binding's edit generation
 * tells whether the document was touched.
 */
#include "EditorFixture.h"

#include <gtest/gtest.h>

namespace {

using Axis = SizeDialogCommands::Axis;

struct Sizes : EditorFixture {
    Sizes() : EditorFixture(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 20, 6)})) {}
    SizeDialogCommands& d() { return editor.sizeDialogs(); }
    // Runs one step on a freshly set field and returns the text it leaves. The step is a member
    // pointer, so one table can cover both directions.
    QString after(Axis axis, const char* text, void (SizeDialogCommands::*step)(Axis)) {
        d().setFieldText(axis, QString::fromUtf8(text));
        (d().*step)(axis);
        return d().fieldText(axis);
    }
};

TEST(SizeDialogCommands, StepsTruncateAndStopAtTheLimits) {
    Sizes s;
    struct Case {
        Axis axis;
        const char* text;
        void (SizeDialogCommands::*step)(Axis);
        const char* expected;
    };
    const auto down = &SizeDialogCommands::stepDown;
    const auto up = &SizeDialogCommands::stepUp;
    // The fraction goes before the step is taken: "22.9" becomes 22, then 27. From "1783" a full
    // step would give 1788, so it stops at 1785. Texts not taken as a size stay as typed, and so
    // does an empty field here, since no size is stored to start from.
    const Case cases[] = {
        {Axis::Column, "25", down, "20"},   {Axis::Column, "20", down, "20"},
        {Axis::Column, "20.5", down, "15"}, {Axis::Row, "12", down, "10"},
        {Axis::Row, "10", down, "10"},      {Axis::Column, "abc", down, "abc"},
        {Axis::Column, "22.9", up, "27"},   {Axis::Column, "1783", up, "1785"},
        {Axis::Row, "408", up, "409"},      {Axis::Column, "", up, ""},
        {Axis::Column, "inf", down, "inf"}, {Axis::Column, "9e18", down, "9e18"},
        {Axis::Column, "0x1p4", up, "0x1p4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.after(c.axis, c.text, c.step), QString::fromUtf8(c.expected)) << c.text;
}

TEST(SizeDialogCommands, PlusFallsBackToTheStoredSize) {
    Sizes s;
    s.state().view.columnWidths = QMap<int, double>{{0, 87.5}};
    // With no usable number in the field, the step starts from the stored width: 87.5 is cut to
    // 87, and 5 more gives 92.
    EXPECT_EQ(s.after(Axis::Column, "", &SizeDialogCommands::stepUp), QStringLiteral("92"));
    EXPECT_EQ(s.after(Axis::Column, "nan", &SizeDialogCommands::stepUp), QStringLiteral("92"));
}

TEST(SizeDialogCommands, OkStoresAcceptedSizesInTheEditorAndTheSheet) {
    Sizes s;
    struct Case {
        const char* text;
        bool stored;
    };
    // Both limits are tested from outside, 19.99 and 1786, and the lower one also at 20. The
    // accepted texts come last, so 150.5 is the width left for the checks after the loop.
    const Case cases[] = {{"19.99", false}, {" 50", false}, {"50 pt", false}, {"inf", false},
                          {"nan", false},   {"0x1p4", false}, {"9e18", false}, {"1e309", false},
                          {"1786", false},  {"20", true},    {"150.5", true}};
    for (const Case& c : cases) {
        s.d().setFieldText(Axis::Column, QString::fromUtf8(c.text));
        // Read anew for each case, because an accepted size moves the generation on.
        const quint64 before = s.binding.editGeneration();
        const QString refusal = s.d().confirm(Axis::Column);
        EXPECT_EQ(refusal, c.stored ? QString() : QStringLiteral("Enter a width from 20 to 1785 points.")) << c.text;
        EXPECT_EQ(s.binding.editGeneration() != before, c.stored) << c.text;
    }
    // An empty field keeps the size: nothing to refuse, nothing stored.
    s.d().setFieldText(Axis::Column, QString());
    const quint64 before = s.binding.editGeneration();
    EXPECT_EQ(s.d().confirm(Axis::Column), QString());
    EXPECT_EQ(s.binding.editGeneration(), before);
    EXPECT_EQ(s.state().view.columnWidths().value(0), 150.5);
    // The view keeps the number as entered, while the sheet holds it divided by 7.
    EXPECT_DOUBLE_EQ(s.sheet().columnWidths.value(0), 150.5 / 7);
    s.d().setFieldText(Axis::Column, QString());
    // The placeholder drops the fraction of the stored 150.5.
    EXPECT_EQ(s.d().placeholder(Axis::Column), QStringLiteral("150 pt"));

    // Chooses the row the height dialog works on; the results are then read at index 11.
    s.state().dialogs.dialogRowIndex = 11;
    s.d().setFieldText(Axis::Row, QStringLiteral("410"));
    EXPECT_EQ(s.d().confirm(Axis::Row), u"Enter a height from 10 to 409 points.");
    s.d().setFieldText(Axis::Row, QStringLiteral("409"));
    EXPECT_EQ(s.d().confirm(Axis::Row), QString());
    EXPECT_EQ(s.state().view.rowHeights().value(11), 409);
    EXPECT_EQ(s.sheet().rowHeights.value(11), 306.75); // kept in points
}

TEST(SizeDialogCommands, AProtectedSheetSaysWhyItKeepsItsSizes) {
    Sizes s;
    s.binding.modify([](LumeraDocument& d) { d.sheets[0].isProtected = true; });
    s.d().setFieldText(Axis::Column, QStringLiteral("150"));
    s.d().setFieldText(Axis::Row, QStringLiteral("30"));
    // Taken after the sheet is protected, so that edit does not count and a change could come only
    // from the refused commands.
    const quint64 before = s.binding.editGeneration();
    EXPECT_EQ(s.d().confirm(Axis::Column), u"The sheet is protected: its column widths cannot be changed.");
    EXPECT_EQ(s.d().autoFit(Axis::Column), u"The sheet is protected: its column widths cannot be changed.");
    EXPECT_EQ(s.d().confirm(Axis::Row), u"The sheet is protected: its row heights cannot be changed.");
    EXPECT_EQ(s.binding.editGeneration(), before);
    EXPECT_FALSE(s.state().view.columnWidths().contains(0));
    // The options may allow resizing.
    s.binding.modify([](LumeraDocument& d) { d.sheets[0].protectionOptions.allowFormatColumns = true; });
    // The refused confirm() left "150" in the field, so it can be confirmed now without typing it
    // again.
    EXPECT_EQ(s.d().confirm(Axis::Column), QString());
    EXPECT_DOUBLE_EQ(s.sheet().columnWidths.value(0), 150.0 / 7);
}

TEST(SizeDialogCommands, PlaceholderShowsTheSizeDrawnAndAutoFitStoresTheDefault) {
    Sizes s;
    EXPECT_EQ(s.d().placeholder(Axis::Column), QStringLiteral("100 pt"));
    EXPECT_EQ(s.d().placeholder(Axis::Row), QStringLiteral("24 pt"));
    s.state().view.columnWidths = QMap<int, double>{{0, 250}};
    // Auto-fit must neither read nor clear this text: the width goes from 250 to the default 100,
    // not to 77, and the field still says 77 afterwards.
    s.d().setFieldText(Axis::Column, QStringLiteral("77"));
    s.d().autoFit(Axis::Column);
    EXPECT_EQ(s.state().view.columnWidths().value(0), 100);
    EXPECT_DOUBLE_EQ(s.sheet().columnWidths.value(0), 100.0 / 7);
    EXPECT_EQ(s.d().fieldText(Axis::Column), QStringLiteral("77"));
}

} // namespace
