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
        return getOr(utf8, [&] { return m_decode(utf8); });
    }
    // The same for a text the caller decoded already (`decoded`), kept when new.
    QString get(std::string_view utf8, const QString& decoded) {
        return getOr(utf8, [&] { return decoded; });
    }

    static QString fromUtf8(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

private:
    template <typename Decode> QString getOr(std::string_view utf8, Decode decode) {
        if (utf8.size() > kLongest)
            return decode();
        Slot& slot = m_slots[std::hash<std::string_view>{}(utf8) % m_slots.size()];
        if (!slot.used || slot.key != utf8) {
            slot.key.assign(utf8);
            slot.text = decode();
            slot.used = true;
        }
        return slot.text;
    }

    static constexpr size_t kLongest = 24;
    struct Slot {
        std::string key;
        QString text;
        bool used = false;
    };
    Decode m_decode;
    std::vector<Slot> m_slots = std::vector<Slot>(4096);
};
