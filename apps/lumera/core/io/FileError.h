#pragma once

#include <QString>
#include <utility>
#include <variant>

// A failure of opening or saving that a caller must handle. The platform-style
// kinds carry the message shown to the user (or none, when the kind's own
// wording applies); ReaderFailure is a reader's internal failure whose
// description the open dispatch turns into a user message.
struct FileError {
    enum class Kind {
        ReadCorruptFile,
        ReadInapplicableStringEncoding,
        ReadNoSuchFile,
        WriteUnknown,
        ReaderFailure,
    };
    Kind kind = Kind::ReadCorruptFile;
    QString description;

    static FileError corrupt(const QString& d = {}) { return {Kind::ReadCorruptFile, d}; }
    static FileError encoding() { return {Kind::ReadInapplicableStringEncoding, {}}; }
    static FileError writeFailed(const QString& d = {}) { return {Kind::WriteUnknown, d}; }
    static FileError reader(const QString& d) { return {Kind::ReaderFailure, d}; }

    bool isPlatformError() const { return kind != Kind::ReaderFailure; }
    // What the user reads: the description, or the kind's general wording.
    QString userMessage() const;
};

// A value or the FileError that prevented it.
template <typename T> class Result {
public:
    Result(T value) : m_v(std::move(value)) {}
    Result(FileError error) : m_v(std::move(error)) {}

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(m_v); }
    const T& value() const { return std::get<0>(m_v); }
    T&& take() { return std::move(std::get<0>(m_v)); }
    const FileError& error() const { return std::get<1>(m_v); }

private:
    std::variant<T, FileError> m_v;
};
