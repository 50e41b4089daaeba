/*
 * Keeps four optional descriptive fields of a document, so a missing value stays distinct from an
 * empty one.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvex {

struct DocumentMetadata {
    std::optional<QString> title;
    std::optional<QString> author;
    std::optional<QDateTime> created;
    std::optional<QDateTime> modified;

    bool operator==(const DocumentMetadata&) const = default;
};

} // namespace orvex
