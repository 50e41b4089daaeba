/*
 * Runs each document change in place, counts it, and folds its description into one pending change
 * that the notifier announces when its batch settles it.
 */
#include "editor/DocumentBinding.h"

#include "editor/EditorLog.h"

// Joins a change batch ahead of every state property, so views see the
// document's change first.
class DocumentBinding::Notifier final : public ChangeBatch::Entry {
public:
    Notifier(ChangeBatch* batch, DocumentBinding* binding) : Entry(batch, 0), m_binding(binding) {}
    void queue() { markChanged(); }

private:
    bool settle() override {
        // Emptied before the signal goes out, so a modify() called from a slot starts a new
        // pending change instead of being lost.
        const std::optional<DocumentChange> change = std::exchange(m_binding->m_pending, std::nullopt);
        if (!change)
            return false;
        emit m_binding->changed(*change);
        return true;
    }
    DocumentBinding* m_binding;
};

DocumentBinding::DocumentBinding(LumeraDocument document, QObject* parent)
    : QObject(parent), m_document(std::move(document)), m_notifier(std::make_unique<Notifier>(nullptr, this)) {}

DocumentBinding::~DocumentBinding() = default;

void DocumentBinding::attach(ChangeBatch* batch) {
    m_notifier = std::make_unique<Notifier>(batch, this);
    // The new notifier knows nothing of a change still waiting on the old one, so it is queued
    // again.
    if (m_pending)
        m_notifier->queue();
}

void DocumentBinding::modify(const std::function<void(LumeraDocument&)>& change, const DocumentChange& what) {
    if (m_held) {
        qCDebug(lcEditor) << "a change was refused while another one is under way";
        return;
    }
    change(m_document);
    ++m_revision;
    if (what.edited)
        ++m_generation;
    // Several calls before the notifier settles give one signal: two ranges of the same sheet go
    // out as their bounding rectangle.
    m_pending = m_pending ? m_pending->merged(what) : what;
    m_notifier->queue();
}
