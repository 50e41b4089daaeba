#pragma once

#include "editor/CellAccess.h"
#include "editor/CellWriter.h"

#include <QByteArray>
#include <QString>
#include <memory>

class Clipboard;
struct EditorContext;

// Copy, cut and paste. Copy takes the current cell or the selected block into
// the window's copy buffer as whole cells and writes its text to the
// clipboard (a block also as an HTML table); rows the auto filter hides are
// left out, and cut empties only the rows it shows. Paste writes the buffer at the
// current cell, formulas moved by the distance from where they were copied,
// while the clipboard still holds what the copy wrote; the first paste after a
// cut moves the cells instead, and formulas that read them follow them; otherwise it pastes the
// clipboard's text as typed values. A copy pasted on a selected range that
// holds it a whole number of times fills all of it, as many copies as fit.
// Cut and both pastes are one undo step each
// and are refused as a whole when they would change a locked cell of a
// protected sheet; blocks are clipped at the grid's limits.
class ClipboardCommands {
public:
    // The form that marks the clipboard as written by a copy of this window.
    static inline const QString kCopyMark = QStringLiteral("application/x-lumera-copy");

    explicit ClipboardCommands(const std::shared_ptr<EditorContext>& context);

    // The clipboard copies go to and pastes read from; none keeps copies
    // inside the window (paste then always uses the buffer).
    void setClipboard(Clipboard* clipboard) { m_clipboard = clipboard; }

    // "=" and the formula, else the computed text, else the raw value.
    static QString clipboardText(const Cell& cell);

    void copyCell();
    void cutCell();
    void pasteCell();

private:
    // True while the clipboard holds what this window's last copy wrote.
    bool clipboardHoldsCopy() const;
    void pasteBuffer(const CellAddress& anchor);
    // Fills a selected range that holds the copied block a whole number of
    // times over (a single copied cell: any range) with copies of it, each
    // formula moved as far as its copy lies from where it was copied; the
    // rows a filter hides take nothing. False when the selection is no such
    // range (the block is pasted once, at the current cell).
    bool pasteTiled();
    // The places of a tiled paste of a block `height` rows by `width`
    // columns: the selection's rows a filter shows and its columns, when
    // they hold the block a whole number of times, twice or more.
    struct Tiles {
        QList<int> rows;
        int left = 0;
        int right = 0;
    };
    std::optional<Tiles> tiles(int height, int width) const;
    // The pasted cells' values keep their cells' validation rules (or the
    // window let them through).
    bool pastedValuesAccepted(const QList<CellChange>& changes);
    // Pastes a cut block as a move; false when it can only be copied.
    bool pasteMoved(const CellAddress& anchor);
    // Text from another program: one value or a block fills a selection
    // that holds it a whole number of times, as a copied block does; else it
    // is pasted once, at `anchor`.
    void pasteText(const CellAddress& anchor, const QString& text);

    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
    Clipboard* m_clipboard = nullptr;
    QByteArray m_copyMark;
    QByteArray m_cutMark; // the copy mark of a cut not yet pasted
    QString m_copyText;
};
