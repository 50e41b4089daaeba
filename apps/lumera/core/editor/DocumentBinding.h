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

    // While a change under way lets the window paint (a long recalculation
    // showing its progress), no other change may begin: modify() then
    // changes nothing.
    void setHeld(bool held) { m_held = held; }
    bool isHeld() const { return m_held; }

signals:
    void changed(const DocumentChange& change);

private:
    class Notifier;

    LumeraDocument m_document;
    quint64 m_generation = 0;
    quint64 m_revision = 0;
    std::optional<DocumentChange> m_pending;
    bool m_held = false;
    std::unique_ptr<Notifier> m_notifier;
};
