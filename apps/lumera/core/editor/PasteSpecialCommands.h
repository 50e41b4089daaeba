#pragma once

#include "editor/CellAccess.h"
#include "editor/PasteSpecialMode.h"

#include <memory>

struct EditorContext;

// Paste special: one aspect of the copied cells (their shown values, their
// formulas moved to the new place, or their formatting) written at the current
// cell. It reads the copy buffer only, never the clipboard, and never grows
// the sheet: the part of the block past the sheet's edge is dropped. One undo
// step; refused as a whole when it would change a locked cell of a protected
// sheet, except formatting where the sheet's options allow formatting cells.
class PasteSpecialCommands {
public:
    explicit PasteSpecialCommands(const std::shared_ptr<EditorContext>& context);

    void pasteSpecial(PasteSpecialMode mode);

private:
    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
};
