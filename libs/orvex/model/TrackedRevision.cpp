/*
 * Maps revision kinds to text and back; both directions must keep the same spellings, or a written
 * kind would not read back.
 */
#include "orvex/model/TrackedRevision.h"

namespace orvex {

std::optional<TrackedRevision::RevisionType> TrackedRevision::typeFromText(QStringView text) {
    if (text == u"insertion")
        return RevisionType::Insertion;
    if (text == u"deletion")
        return RevisionType::Deletion;
    return std::nullopt;
}

QString TrackedRevision::typeText(RevisionType type) {
    return type == RevisionType::Insertion ? QStringLiteral("insertion") : QStringLiteral("deletion");
}

} // namespace orvex
