#pragma once

#include <QString>

namespace orvex {

// A file that could not be read from disk (missing, no permission, ...).
struct FileReadError {
    QString path;
    QString reason; // the file system's message

    QString description() const;
    bool operator==(const FileReadError&) const = default;
};

} // namespace orvex
