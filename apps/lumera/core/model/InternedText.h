#pragma once

#include <QAtomicInt>
#include <QString>

// An immutable text held by cells, shared by every cell that holds the same
// text: a sheet of a million cells drawn from a few thousand texts keeps a few
// thousand strings. A cell keeps a counted pointer to it. `number()` is what
// the text reads as when it was given beside a number or boolean ("1.50" is
// 1.5, "true" is 1); a text that is neither reads NaN.
class InternedText {
public:
    InternedText(const InternedText&) = delete;
    InternedText& operator=(const InternedText&) = delete;

    // The shared text equal to `text`, with a reference taken for the caller.
    static const InternedText* intern(const QString& text);
    // A text of its own (not shared), equal to the shared one in all but
    // memory: for texts that seldom repeat, such as a file's inline strings,
    // where keeping them findable would cost more than it saves. A reference
    // is taken.
    static const InternedText* own(const QString& text);
    // A text of its own (not shared) reading as `number`, with a reference taken.
    static const InternedText* withNumber(const QString& text, double number);
    // The shared text equal to `text` when it reads exactly as `number`, else
    // one of its own; a reference is taken for the caller.
    static const InternedText* forNumber(const QString& text, double number);

    void retain() const { m_refs.ref(); }
    // Drops a reference; the last one frees the text (null is ignored).
    static void release(const InternedText* text);

    const QString& text() const { return m_text; }
    double number() const { return m_number; }

private:
    InternedText(const QString& text, double number, bool shared)
        : m_text(text), m_number(number), m_shared(shared) {}
    ~InternedText() = default;
    friend struct InternedTextPool;

    mutable QAtomicInt m_refs{1};
    const QString m_text;
    const double m_number;
    const bool m_shared;
};
