#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace orvex {

// One tracked change as the source file records it: its identifier, kind,
// author and date text (kept as written, never parsed).
struct TrackedRevision {
    enum class RevisionType { Insertion, Deletion };

    QString id;
    RevisionType type = RevisionType::Insertion;
    QString author;
    QString date;

    // "insertion" / "deletion", exactly; any other text is no type.
    static std::optional<RevisionType> typeFromText(QStringView text);
    static QString typeText(RevisionType type);

    bool operator==(const TrackedRevision&) const = default;
};

} // namespace orvex
