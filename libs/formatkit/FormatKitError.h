#pragma once

#include <QString>
#include <utility>
#include <variant>

// A failure of the office-package layer, with the text a caller may show or
// scan. Every description that concerns the container names the archive, so
// callers can tell package damage from damage inside a part.
struct FormatKitError {
    enum class Kind {
        FileNotFoundInArchive, // detail: the path asked for
        XmlParsingFailed,      // detail: the parser's message
        InvalidArchive,        // not a ZIP archive at all
        DamagedEntry,          // detail: path and reason (CRC mismatch, bad data, method)
        EntryTooLarge,         // detail: the path; inflates beyond the layer's limit
        WriteFailed,           // detail: the reason
        FileUnreadable,        // detail: the path and why it cannot be read
    };
    Kind kind = Kind::InvalidArchive;
    QString detail;

    static FormatKitError fileNotFound(const QString& path) { return {Kind::FileNotFoundInArchive, path}; }
    static FormatKitError xmlParsing(const QString& message) { return {Kind::XmlParsingFailed, message}; }
    static FormatKitError invalidArchive() { return {Kind::InvalidArchive, {}}; }

    QString description() const;
};

// A value or the FormatKitError that prevented it.
template <typename T> class FormatKitResult {
public:
    FormatKitResult(T value) : m_v(std::move(value)) {}
    FormatKitResult(FormatKitError error) : m_v(std::move(error)) {}

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(m_v); }
    const T& value() const { return std::get<0>(m_v); }
    T&& take() { return std::move(std::get<0>(m_v)); }
    const FormatKitError& error() const { return std::get<1>(m_v); }

private:
    std::variant<T, FormatKitError> m_v;
};
