/*
 * Drives sheet and workbook protection the way the dialogs do: a test writes the password and
 * option fields in the editor state, then calls a command that reads them and either changes the
 * document or leaves a message. Field writes happen while an action object from the state is
 * alive, and that scope closes before the command runs. The tests then look at the document, the
 * undo steps and the refusal signal, and try other editing commands against locked cells, locked
 * sheets and a locked workbook structure.
 */
#include "ClipboardFixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The second sheet lets the tests show that protection belongs to one sheet, and gives moveSheet a
// real target to be refused.
struct Protection : ClipboardEditor {
    Protection() {
        binding.modify([](LumeraDocument& d) { d.sheets.append(LumeraDocument::newSheet(QStringLiteral("Other"))); });
    }
    ProtectionCommands& commands() { return editor.protection(); }
    ProtectionState& fields() { return state().protection; }
    // Sets all three password fields, so leaving out the current password clears it instead of
    // keeping one from an earlier attempt. The action lives until the function returns and so
    // covers the three writes.
    void fill(const QString& password, const QString& confirm, const QString& current = {}) {
        auto action = state().action();
        fields().protectPassword = password;
        fields().protectConfirmPassword = confirm;
        fields().protectCurrentPassword = current;
    }
    // Presents the dialog and runs its appearance step in one action. Call it before changing the
    // options: on appearance they are loaded from the sheet and would replace what was set
    // earlier.
    void open() {
        auto action = state().action();
        state().dialogs.presentedSheet = PresentedSheet::ProtectSheet;
        commands().protectSheetOnAppear();
    }
    bool dialogOpen() const { return editor.state().dialogs.presentedSheet().has_value(); }
};

} // namespace

TEST(ProtectionCommands, ProtectingChecksTheConfirmationAndKeepsOnlyAVerifier) {
    Protection f;
    f.open();
    EXPECT_EQ(f.fields().protectOptions(), SheetProtectionOptions());
    EXPECT_FALSE(f.commands().activeSheetProtected());

    // A differing confirmation refuses; case, a trailing space and an empty
    // confirmation count, canonically equal forms do not.
    for (const char* confirm : {"ABC", "abc ", ""}) {
        f.fill(QStringLiteral("abc"), QString::fromLatin1(confirm));
        EXPECT_FALSE(f.commands().applySheetProtection()) << confirm;
        EXPECT_EQ(f.fields().protectMessage(), QStringLiteral("Passwords do not match."));
        EXPECT_FALSE(f.sheet().isProtected);
        EXPECT_TRUE(f.dialogOpen());
    }
    // Three refused attempts have left no undo step.
    EXPECT_TRUE(f.undo.steps.empty());

    // The first spelling uses one precomposed character, the second an e followed by a combining
    // accent. They differ code unit by code unit but are canonically equal, so the comparison has
    // to normalize both.
    f.fill(QStringLiteral("caf\u00E9"), QStringLiteral("cafe\u0301"));
    SheetProtectionOptions options;
    options.allowSort = true;
    {
        auto action = f.state().action();
        f.fields().protectOptions = options;
    }
    ASSERT_TRUE(f.commands().applySheetProtection());
    EXPECT_FALSE(f.dialogOpen());
    EXPECT_TRUE(f.sheet().isProtected);
    EXPECT_EQ(f.sheet().protectionOptions, options);
    ASSERT_TRUE(f.sheet().protectionPassword);
    EXPECT_TRUE(f.sheet().protectionPassword->verify(QStringLiteral("caf\u00E9")));
    // Both password fields are emptied on success, so the plain text doesn't stay in the state
    // once the verifier exists.
    EXPECT_TRUE(f.fields().protectPassword().isEmpty());
    EXPECT_TRUE(f.fields().protectConfirmPassword().isEmpty());
    EXPECT_EQ(f.undo.steps.size(), 1u);
    EXPECT_FALSE(f.sheet(1).isProtected);

    // Reopened: the stored flags; a new Protect and Unprotect need the password.
    f.open();
    EXPECT_EQ(f.fields().protectOptions(), options);
    EXPECT_TRUE(f.commands().activeSheetHasPassword());
    f.fill({}, {}, QStringLiteral("cafe"));
    EXPECT_FALSE(f.commands().unprotectSheet());
    EXPECT_EQ(f.fields().protectMessage(), QStringLiteral("Incorrect password."));
    // The current password is still the wrong one, so protecting again is refused as well.
    // Otherwise the empty new password would replace the stored verifier without the old password
    // being known.
    EXPECT_FALSE(f.commands().applySheetProtection());
    EXPECT_TRUE(f.sheet().isProtected);
    EXPECT_TRUE(f.dialogOpen());
    // The other spelling of the accent unlocks too, so verification normalizes just as the
    // confirmation check does.
    f.fill({}, {}, QStringLiteral("cafe\u0301"));
    ASSERT_TRUE(f.commands().unprotectSheet());
    EXPECT_FALSE(f.sheet().isProtected);
    EXPECT_FALSE(f.sheet().protectionPassword);
    EXPECT_EQ(f.sheet().protectionOptions, options); // kept for next time
    // One step for protecting and one for unprotecting; the refused attempts between them added
    // nothing.
    EXPECT_EQ(f.undo.steps.size(), 2u);

    // Each is one undo step, the verifier coming back with it.
    ASSERT_TRUE(f.undo.undo());
    // The first undo takes back the unprotect, the second the protect, and the redo applies the
    // protect again.
    EXPECT_TRUE(f.sheet().isProtected);
    EXPECT_TRUE(f.sheet().protectionPassword->verify(QStringLiteral("caf\u00E9")));
    ASSERT_TRUE(f.undo.undo());
    EXPECT_FALSE(f.sheet().isProtected);
    ASSERT_TRUE(f.undo.redo());
    EXPECT_TRUE(f.sheet().isProtected);

    // Without a password: empty fields protect, whatever the confirmation
    // holds, and Unprotect asks for nothing.
    ASSERT_TRUE(f.undo.undo());
    f.open();
    f.fill({}, QStringLiteral("stray"));
    ASSERT_TRUE(f.commands().applySheetProtection());
    EXPECT_TRUE(f.sheet().isProtected);
    EXPECT_FALSE(f.sheet().protectionPassword);
    f.open();
    EXPECT_FALSE(f.commands().activeSheetHasPassword());
    EXPECT_TRUE(f.commands().unprotectSheet());
}

TEST(ProtectionCommands, WorkbookStructureProtectionWithAPassword) {
    Protection f;
    f.commands().workbookProtectOnAppear();
    {
        auto action = f.state().action();
        f.fields().wbProtectPassword = QStringLiteral("abc");
        f.fields().wbProtectConfirm = QStringLiteral("abd");
    }
    // The mismatch can be asked for before applying, and applying refuses on the same condition.
    EXPECT_TRUE(f.commands().workbookPasswordsDiffer());
    EXPECT_FALSE(f.commands().applyWorkbookProtection());
    EXPECT_FALSE(f.doc().isWorkbookProtected);
    {
        auto action = f.state().action();
        f.fields().wbProtectConfirm = QStringLiteral("abc");
    }
    EXPECT_FALSE(f.commands().workbookPasswordsDiffer());
    ASSERT_TRUE(f.commands().applyWorkbookProtection());
    EXPECT_TRUE(f.doc().isWorkbookProtected);

    // The sheet commands refuse while the structure is locked.
    const QUuid first = f.sheet(0).id;
    EXPECT_FALSE(f.editor.sheetTabs().addNewSheet());
    EXPECT_FALSE(f.editor.sheetTabs().renameSheet(first, QStringLiteral("New")));
    EXPECT_FALSE(f.editor.sheetTabs().duplicateSheet(first));
    EXPECT_FALSE(f.editor.sheetTabs().hideSheet(first));
    EXPECT_FALSE(f.editor.sheetTabs().deleteSheet(first));
    EXPECT_FALSE(f.editor.sheetTabs().moveSheet(first, 1));
    EXPECT_EQ(f.doc().sheets.size(), 2);
    EXPECT_EQ(f.sheet(0).name, QStringLiteral("Data"));

    f.commands().workbookProtectOnAppear();
    EXPECT_TRUE(f.commands().workbookHasPassword());
    {
        auto action = f.state().action();
        f.fields().wbCurrentPassword = QStringLiteral("ABC");
    }
    EXPECT_FALSE(f.commands().unprotectWorkbook());
    EXPECT_EQ(f.fields().wbMessage(), QStringLiteral("Incorrect password."));
    // A wrong attempt clears the field, so the password has to be entered afresh before the next
    // try.
    EXPECT_TRUE(f.fields().wbCurrentPassword().isEmpty());
    EXPECT_TRUE(f.doc().isWorkbookProtected);
    {
        auto action = f.state().action();
        f.fields().wbCurrentPassword = QStringLiteral("abc");
    }
    ASSERT_TRUE(f.commands().unprotectWorkbook());
    EXPECT_FALSE(f.doc().isWorkbookProtected);
    EXPECT_FALSE(f.doc().workbookPassword);
    // Undo brings back the flag and the verifier together; the flag alone would leave a structure
    // locked without its password.
    ASSERT_TRUE(f.undo.undo());
    EXPECT_TRUE(f.doc().isWorkbookProtected);
    EXPECT_TRUE(f.doc().workbookPassword->verify(QStringLiteral("abc")));
}

TEST(ProtectionCommands, LockedCellsRefuseEveryWriteAndUnlockedOnesAccept) {
    Protection f;
    f.set("A1", "3");
    f.set("A2", "1");
    f.set("A3", "2");
    // Source for the paste attempts further down.
    f.set("C1", "x");
    // Unlock B2:B5 before protecting: one undo step.
    f.select("B2", "B5");
    EXPECT_EQ(f.commands().selectionLocked(), true);
    const size_t steps = f.undo.steps.size();
    f.commands().toggleLocked();
    EXPECT_EQ(f.undo.steps.size(), steps + 1);
    EXPECT_EQ(f.commands().selectionLocked(), false);
    EXPECT_FALSE(f.cell("B5").isLocked());
    // B6 lies just below the selection and shows that the toggle stops at its edge.
    EXPECT_TRUE(f.cell("B6").isLocked());
    ASSERT_TRUE(f.undo.undo());
    EXPECT_TRUE(f.cell("B2").isLocked());
    ASSERT_TRUE(f.undo.redo());
    // The dialog was not opened and no password was filled in, so this protects without one.
    f.commands().applySheetProtection();
    ASSERT_TRUE(f.sheet().isProtected);

    QSignalSpy refused(&f.state(), &EditorState::protectionRefused);
    const size_t before = f.undo.steps.size();
    f.set("A1", "typed");
    EXPECT_EQ(f.shown("A1"), QStringLiteral("3"));
    EXPECT_EQ(refused.count(), 1);
    f.set("B2", "typed");
    EXPECT_EQ(f.shown("B2"), QStringLiteral("typed"));

    // Fill, paste, cut, sort, formatting and the Locked switch over locked cells.
    f.select("A1");
    // A1 is the source and A2:A4 the target. A4 was empty before, so an empty A4 shows that
    // nothing was filled.
    f.editor.fillHandle().fillTo(addressOf("A4"));
    EXPECT_EQ(f.shown("A4"), QString());
    f.copy("C1");
    f.select("A3");
    f.editor.clipboard().pasteCell();
    EXPECT_EQ(f.shown("A3"), QStringLiteral("2"));
    f.select("A1", "A3");
    f.editor.clipboard().cutCell();
    EXPECT_EQ(f.shown("A1"), QStringLiteral("3"));
    // An ascending sort of 3, 1, 2 would bring 1 to the top, so 3 still in A1 means no row moved.
    f.editor.sorting().sortColumn(true);
    EXPECT_EQ(f.shown("A1"), QStringLiteral("3"));
    f.editor.formats().toggleBold();
    EXPECT_FALSE(f.cell("A1").format().isBold);
    f.commands().toggleLocked();
    EXPECT_TRUE(f.cell("A1").isLocked());
    // The typed entry, fill, paste, cut, sort, bold and Locked switch make seven refusals. The
    // check is a lower bound, so a command may signal more than once.
    EXPECT_GE(refused.count(), 7);
    // Unlocked cells take a paste.
    f.select("B3");
    // The refused cut did not replace the clipboard, which still holds the x copied from C1.
    f.editor.clipboard().pasteCell();
    EXPECT_EQ(f.shown("B3"), QStringLiteral("x"));
    // The two steps are the entry in B2 and the paste in B3; the refused commands recorded none.
    EXPECT_EQ(f.undo.steps.size(), before + 2);

    // Another sheet is not protected.
    {
        auto action = f.state().action();
        f.state().selection.activeSheetIndex = 1;
    }
    // The entry goes to the active sheet, now the second one, where A1 is locked by default but
    // the sheet itself is unprotected.
    f.set("A1", "free");
    EXPECT_EQ(f.sheet(1).cellAt(0, 0).displayValue(), QStringLiteral("free"));
}

TEST(ProtectionCommands, OptionsLetFormattingAndSortingThrough) {
    Protection f;
    f.set("A1", "3");
    f.set("A2", "1");
    f.open();
    SheetProtectionOptions options;
    options.allowFormatCells = true;
    options.allowSort = true;
    {
        auto action = f.state().action();
        f.fields().protectOptions = options;
    }
    ASSERT_TRUE(f.commands().applySheetProtection());
    f.select("A1", "A2");
    f.editor.formats().toggleBold();
    EXPECT_TRUE(f.cell("A1").format().isBold);
    {
        auto action = f.state().action();
        // Without this A1 could be taken for a header and stay in place; as data, 3 and 1 become 1
        // and 3.
        f.state().sort.sortHasHeader = false;
    }
    f.editor.sorting().sortColumn(true);
    EXPECT_EQ(f.shown("A1"), QStringLiteral("1"));
    // Contents stay locked all the same.
    f.set("A1", "typed");
    // The permitted sort did move contents of locked cells, yet typing into one is still refused
    // and leaves the sorted 1.
    EXPECT_EQ(f.shown("A1"), QStringLiteral("1"));
}
