#pragma once

#include "editor/ChangeBatch.h"
#include "editor/DocumentChange.h"
#include "model/LumeraDocument.h"

#include <QObject>
#include <functional>
#include <optional>

// A window's document and the one way to change it. Reading never copies;
// modify() edits the document in place and sends one change notification,
// after the action when the binding is attached to a window's change batch.
// Edits raise the edit generation, which says whether the document changed
// since it was saved; changes that are no edit leave it.
class DocumentBinding : public QObject {
    Q_OBJECT
public:
    explicit DocumentBinding(LumeraDocument document = {}, QObject* parent = nullptr);
    ~DocumentBinding() override;

    const LumeraDocument& document() const { return m_document; }

    // Edits the document in place. Commands call it once per user action.
    void modify(const std::function<void(LumeraDocument&)>& change,
                const DocumentChange& what = DocumentChange::workbook());

    // Counts edits; compare with a generation kept at saving.
    quint64 editGeneration() const { return m_generation; }
    // Counts every modify(), edit or not: what is worked out from the document
    // holds while it stays the same.
    quint64 revision() const { return m_revision; }

    // Holds notifications back while an action of `batch` runs (null: none).
    void attach(ChangeBatch* batch);

signals:
    void changed(const DocumentChange& change);

private:
    class Notifier;

    LumeraDocument m_document;
    quint64 m_generation = 0;
    quint64 m_revision = 0;
    std::optional<DocumentChange> m_pending;
    std::unique_ptr<Notifier> m_notifier;
};
