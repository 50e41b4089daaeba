#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Short cell texts of a file repeat (codes, flags, small labels): a reader
// keeps one string for each recent one instead of a new string per cell. A
// slot per hash of the bytes, the latest text wins; long texts are not kept.
class TextCache {
public:
    using Decode = QString (*)(std::string_view utf8);

    explicit TextCache(Decode decode = &fromUtf8) : m_decode(decode) {}

    QString get(std::string_view utf8) {
        if (utf8.size() > kLongest)
            return m_decode(utf8);
        Slot& slot = m_slots[std::hash<std::string_view>{}(utf8) % m_slots.size()];
        if (!slot.used || slot.key != utf8) {
            slot.key.assign(utf8);
            slot.text = m_decode(utf8);
            slot.used = true;
        }
        return slot.text;
    }

    static QString fromUtf8(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

private:
    static constexpr size_t kLongest = 24;
    struct Slot {
        std::string key;
        QString text;
        bool used = false;
    };
    Decode m_decode;
    std::vector<Slot> m_slots = std::vector<Slot>(4096);
};
