#pragma once

#include <QHash>
#include <QString>

// A value kept per string met: a string met again, sharing the characters of
// one met before (as copies of one string do), is answered by the place of
// its characters, without hashing or comparing them. Keeps each string it
// met, so no other string can take that place while the value stands; forgets
// everything once it holds kMaxStrings. A literal, which owns no characters,
// is never found: its caller takes the longer way.
template <typename T> class StringCache {
public:
    static constexpr qsizetype kMaxStrings = 4096;
    // From this length a text is found by place sooner than it is read: a
    // long text that many cells share is read once, not once per cell.
    static constexpr qsizetype kLongText = 256;

    // The value kept for `text`, or null when this string was not met.
    const T* find(const QString& text) const {
        const auto known = m_entries.constFind(text.constData());
        // Characters at the same place, of the same string and length, are the same text.
        if (known == m_entries.cend() || !known->text.isSharedWith(text) || known->text.size() != text.size())
            return nullptr;
        return &known->value;
    }
    void insert(const QString& text, T value) {
        if (m_entries.size() >= kMaxStrings)
            m_entries.clear();
        m_entries.insert(text.constData(), Entry{text, std::move(value)});
    }

private:
    struct Entry {
        QString text;
        T value;
    };
    QHash<const QChar*, Entry> m_entries;
};
