#pragma once

#include "editor/UndoStep.h"
#include "model/PasswordVerifier.h"
#include "model/SheetRecords.h"

#include <QUuid>
#include <memory>
#include <optional>

struct EditorContext;

// The protection of one sheet, or of the workbook's structure (options unused).
struct ProtectionRecord {
    bool isProtected = false;
    std::optional<PasswordVerifier> password;
    SheetProtectionOptions options;
};

// The undo step of protecting or unprotecting: undo and redo put the
// protection of the sheet (found by id), or of the workbook when the id is
// null, back as it was on that side. Nothing else of the document changes.
class ProtectionStep final : public UndoStep {
public:
    ProtectionStep(const std::shared_ptr<EditorContext>& context, QString actionName, QUuid sheetId,
                   ProtectionRecord before, ProtectionRecord after);

    QString actionName() const override { return m_actionName; }
    QUuid shownSheet() const override { return m_sheetId; }
    void undo() override { apply(m_before); }
    void redo() override { apply(m_after); }

    // Writes `record` into the document as one edit.
    static void write(EditorContext& context, const QUuid& sheetId, const ProtectionRecord& record);

private:
    void apply(const ProtectionRecord& side);

    std::weak_ptr<EditorContext> m_context;
    QString m_actionName;
    QUuid m_sheetId;
    ProtectionRecord m_before;
    ProtectionRecord m_after;
};
