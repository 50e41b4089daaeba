/*
 * Shared helpers for tests that drive the real editor without a window. EditorFixture joins a
 * document, an undo recorder and temporary preferences to an EditorController, and its helpers set
 * the selection first and then run a clipboard command on it. The free functions turn A1
 * references into addresses and compare a document's shown values with a complete recalculation.
 */
#pragma once

#include "editor/DocumentBinding.h"
#include "editor/EditorController.h"
#include "editor/EditorUndo.h"
#include "editor/Preferences.h"
#include "formula/WorkbookCalculator.h"
#include "TestUndo.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// The address of an A1 reference such as "B3".
inline CellAddress addressOf(const char* ref) {
    // The reference must be a valid one; in a debug build the assertion stops the test at a
    // misspelt one.
    const auto p = LumeraDocument::parseCellRef(QString::fromUtf8(ref));
    Q_ASSERT(p);
    // CellAddress holds the column first, while Sheet::cellAt takes the row first.
    return {p->col, p->row};
}

// Every shown value of every sheet, next to those of a fresh full calculation.
inline void expectFullRecalculation(const LumeraDocument& doc, const QString& when) {
    SCOPED_TRACE(when.toStdString());
    // The calculation runs on a copy, so the document under test keeps the values it is checked
    // for.
    LumeraDocument fresh = doc;
    WorkbookCalculator calculator;
    calculator.recalculateAll(fresh);
    for (int s = 0; s < doc.sheets.size(); ++s) {
        const Sheet& kept = doc.sheets[s];
        for (int r = 0; r < kept.rowCount(); ++r) {
            for (int c = 0; c < kept.columnCount(); ++c) {
                // All three texts are filled in by one arg call, so a percent sign in a sheet name
                // or formula is not taken for a placeholder.
                SCOPED_TRACE(QStringLiteral("%1!%2 = %3").arg(kept.name, CellAddress{c, r}.label(),
                                                              kept.cellAt(r, c).formula()).toStdString());
                // A mismatch ends this function at the first differing cell, but the calling test
                // goes on.
                ASSERT_EQ(kept.cellAt(r, c).displayValue().toStdString(),
                          fresh.sheets[s].cellAt(r, c).displayValue().toStdString());
            }
        }
    }
}

// One window's editor over a document, with preferences in a private file.
struct EditorFixture {
    explicit EditorFixture(LumeraDocument doc = {}, const QLocale& locale = QLocale::c())
        : binding(std::move(doc)),
          settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat),
          editor(binding, &undo, &preferences, locale) {}

    EditorState& state() { return editor.state(); }
    const LumeraDocument& doc() const { return binding.document(); }
    const Sheet& sheet(int i = 0) const { return doc().sheets[i]; }

    // The selection the commands read, and the clipboard's steps over it.
    void select(const char* from, const char* to = nullptr) {
        // Leaving out the second corner clears the old selection end, so a range from an earlier
        // call cannot leak into the next command.
        state().selection.selectedCell = addressOf(from);
        state().selection.selectionEnd = to ? OptionalAddress(addressOf(to)) : OptionalAddress();
    }
    void copy(const char* from, const char* to = nullptr) {
        select(from, to);
        editor.clipboard().copyCell();
    }
    void paste(const char* at) {
        select(at);
        editor.clipboard().pasteCell();
    }
    void pasteSpecial(const char* at, PasteSpecialMode mode) {
        select(at);
        editor.pasteSpecial().pasteSpecial(mode);
    }

    // Members are constructed in this order and destroyed in reverse. The editor goes before the
    // undo, preferences and binding it was given, and settings can still write its file before the
    // directory is removed.
    QTemporaryDir dir;
    DocumentBinding binding;
    TestUndo undo;
    QSettings settings;
    Preferences preferences{&settings};
    EditorController editor;
};
