/*
 * Drives an editor in tests by cell references such as "B3": values go in through the editor's own
 * command, while formats and protection are written straight into the first sheet.
 */
#pragma once

#include "EditorFixture.h"
#include "FakeClipboard.h"

#include <functional>

// A window's editor over one sheet "Data" with a clipboard of its own (or a
// shared one, to play another window or program).
struct ClipboardEditor : EditorFixture {
    explicit ClipboardEditor(FakeClipboard* shared = nullptr, int rows = 10, int cols = 6)
        : EditorFixture(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Data"), rows, cols)})),
          clip(shared ? *shared : own) {
        editor.clipboard().setClipboard(&clip);
    }
    void set(const char* ref, const char* text) { editor.values().setCellValue(addressOf(ref), QString::fromUtf8(text)); }
    const Cell& cell(const char* ref) const {
        const CellAddress a = addressOf(ref);
        return sheet().cellAt(a.row, a.col);
    }
    QString shown(const char* ref) const { return cell(ref).displayValue(); }
    QString formula(const char* ref) const { return cell(ref).formula(); }
    void format(const char* ref, const std::function<void(CellFormat&)>& edit) {
        const CellAddress a = addressOf(ref);
        binding.modify([&](LumeraDocument& d) {
            // Addresses count from zero, sizes from one: B12 is row 11, column 1, so it takes 12
            // rows and 2 columns to hold it.
            d.sheets[0].ensureSize(a.row + 1, a.col + 1);
            d.sheets[0].cellPtr(a.row, a.col)->editFormat(edit);
        });
    }
    void protect() {
        binding.modify([](LumeraDocument& d) { d.sheets[0].isProtected = true; });
    }

    // Declared before clip, since members are built in that order and clip may bind to it.
    FakeClipboard own;
    // Either own or the caller's clipboard, which must then outlive this fixture.
    FakeClipboard& clip;
};
