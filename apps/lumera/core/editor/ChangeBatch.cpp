/*
 * Gathers changed entries while an action is open and runs their handlers once the outermost
 * action closes. Entry::markChanged() queues the entry, and flush() then delivers the queue in
 * rounds, since handlers may queue more, until it stays empty. The batch holds bare pointers to
 * its entries, in the queue and in the round under delivery, so an entry's destructor takes itself
 * out of both.
 */
#include "editor/ChangeBatch.h"

#include "editor/EditorLog.h"

#include <QObject>
#include <algorithm>

namespace {

thread_local ChangeBatch* t_registering = nullptr;

// Handlers that keep changing each other's properties would never settle.
constexpr int kMaxRounds = 64;

} // namespace

ChangeBatch::Entry::Entry(ChangeBatch* batch, int order) : m_batch(batch) {
    // An explicit order leaves m_nextOrder alone; entries with equal orders are delivered in the
    // order they were queued.
    m_order = order >= 0 || !batch ? order : batch->m_nextOrder++;
}

ChangeBatch::Entry::~Entry() {
    if (m_batch)
        m_batch->forget(this);
}

int ChangeBatch::Entry::onChange(QObject* context, std::function<void()> handler) {
    Q_ASSERT(context);
    const int id = m_nextHandlerId++;
    m_handlers.append({id, context, std::move(handler)});
    return id;
}

void ChangeBatch::Entry::removeHandler(int id) {
    m_handlers.removeIf([id](const Handler& h) { return h.id == id; });
}

void ChangeBatch::Entry::markChanged() {
    if (m_batch) {
        m_batch->queue(this);
        return;
    }
    deliver();
}

bool ChangeBatch::Entry::deliver() {
    if (!settle())
        return false;
    m_handlers.removeIf([](const Handler& h) { return h.context.isNull(); });
    // Handlers may add or remove handlers: run over a copy.
    const QList<Handler> handlers = m_handlers;
    // A handler removed by an earlier one still runs this once, from the copy.
    for (const Handler& h : handlers)
        if (!h.context.isNull())
            h.run();
    return true;
}

ChangeBatch::Action::Action(ChangeBatch& batch) : m_batch(batch) {
    ++m_batch.m_depth;
}

ChangeBatch::Action::~Action() {
    if (--m_batch.m_depth == 0)
        m_batch.flush();
}

ChangeBatch::Registration::Registration(ChangeBatch& batch) : m_previous(t_registering) {
    t_registering = &batch;
}

ChangeBatch::Registration::~Registration() {
    finish();
}

void ChangeBatch::Registration::finish() {
    // The destructor calls this again after an explicit finish(), which must not restore
    // m_previous a second time.
    if (!m_active)
        return;
    m_active = false;
    t_registering = m_previous;
}

ChangeBatch::~ChangeBatch() {
    for (Entry* e : std::as_const(m_queued))
        e->m_queued = false;
}

ChangeBatch* ChangeBatch::registering() {
    return t_registering;
}

void ChangeBatch::queue(Entry* entry) {
    if (!entry->m_queued) {
        entry->m_queued = true;
        m_queued.append(entry);
    }
    if (m_depth == 0)
        flush();
}

void ChangeBatch::forget(Entry* entry) {
    m_queued.removeOne(entry);
    // Nulled rather than removed, because flush() is walking this list by index.
    if (m_current)
        std::replace(m_current->begin(), m_current->end(), entry, static_cast<Entry*>(nullptr));
}

void ChangeBatch::flush() {
    if (m_flushing)
        return; // a handler's change: the running flush picks it up
    m_flushing = true;
    bool delivered = false;
    for (int round = 0; !m_queued.isEmpty(); ++round) {
        if (round == kMaxRounds) {
            qCWarning(lcEditor) << "state handlers did not settle; notifications dropped";
            // A flag left set would keep the entry from being queued again.
            for (Entry* e : std::as_const(m_queued))
                e->m_queued = false;
            m_queued.clear();
            break;
        }
        QList<Entry*> pending = std::exchange(m_queued, {});
        std::stable_sort(pending.begin(), pending.end(),
                         [](const Entry* a, const Entry* b) { return a->m_order < b->m_order; });
        // Cleared before delivery, so a change made by a handler can queue its entry for the next
        // round.
        for (Entry* e : std::as_const(pending))
            e->m_queued = false;
        for (qsizetype i = 0; i < pending.size(); ++i) {
            Entry* e = pending[i];
            // A handler may have destroyed a later entry of this round.
            if (!e)
                continue;
            m_current = &pending;
            delivered |= e->deliver();
        }
        m_current = nullptr;
    }
    // Reset first, so that changes made by m_settled start a flush of their own.
    m_flushing = false;
    if (delivered && m_settled)
        m_settled();
}
