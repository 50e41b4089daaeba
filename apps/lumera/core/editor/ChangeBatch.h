#pragma once

#include <QList>
#include <QPointer>
#include <functional>

class QObject;

// Delivers change notifications of one window's state after the action that
// made them completes. Each changed entry is delivered once, in the order the
// entries were registered, and only when its value really differs from what
// was last delivered; changes made by handlers are delivered in the same
// flush, before it returns. A change made outside any action is an action of
// its own and is delivered at once.
class ChangeBatch {
public:
    // Something whose changes the batch delivers: an observable property, or
    // the document binding. Entries are neither copied nor moved.
    class Entry {
    public:
        // Joins `batch` (may be null: then changes are delivered at once).
        // Entries of a batch are delivered in ascending `order`; -1 takes the
        // next order of the batch.
        explicit Entry(ChangeBatch* batch, int order = -1);
        virtual ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

        // Calls `handler` after each delivered change, while `context` lives.
        // Returns an id for removeHandler().
        int onChange(QObject* context, std::function<void()> handler);
        void removeHandler(int id);

    protected:
        // Queues a delivery (or delivers now outside an action).
        void markChanged();
        // Settles what changed since the last delivery; false when nothing did
        // (then no handler runs).
        virtual bool settle() = 0;

    private:
        friend class ChangeBatch;
        struct Handler {
            int id;
            QPointer<QObject> context;
            std::function<void()> run;
        };
        bool deliver();

        ChangeBatch* m_batch;
        int m_order;
        bool m_queued = false;
        int m_nextHandlerId = 1;
        QList<Handler> m_handlers;
    };

    // Keeps the batch open: notifications wait until the outermost action ends.
    class Action {
    public:
        explicit Action(ChangeBatch& batch);
        ~Action();
        Action(const Action&) = delete;
        Action& operator=(const Action&) = delete;

    private:
        ChangeBatch& m_batch;
    };

    // While one lives, entries built without a batch of their own join this
    // one (see registering()); lets a state object declare its properties as
    // plain members in declaration order.
    class Registration {
    public:
        explicit Registration(ChangeBatch& batch);
        ~Registration();
        void finish();
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        ChangeBatch* m_previous;
        bool m_active = true;
    };

    ChangeBatch() = default;
    ~ChangeBatch();
    ChangeBatch(const ChangeBatch&) = delete;
    ChangeBatch& operator=(const ChangeBatch&) = delete;

    // The batch of the innermost live Registration on this thread, or null.
    static ChangeBatch* registering();

    bool inAction() const { return m_depth > 0; }
    // Called once after every flush that delivered something.
    void setSettledHandler(std::function<void()> handler) { m_settled = std::move(handler); }

private:
    void queue(Entry* entry);
    void forget(Entry* entry);
    void flush();

    int m_depth = 0;
    bool m_flushing = false;
    int m_nextOrder = 1;
    QList<Entry*> m_queued;
    QList<Entry*>* m_current = nullptr; // the round being delivered
    std::function<void()> m_settled;
};
