#pragma once

#include "formatkit/FormatKitError.h"

#include <QString>
#include <functional>
#include <optional>

class OOXMLArchive;

// Reads a part of a package as OOXMLArchive::readPart does, streamed to
// `sink`, with the inflating done on a helper thread a few chunks ahead of the
// sink: parsing one chunk overlaps inflating the next. A deflated part is
// inflated straight into the chunks the sink is handed, and its CRC-32 is
// worked out on the helper as each chunk is inflated; damage is reported
// in the archive's own words. At most a few chunks are held at once, whatever the
// part's size. The archive must not be used by anyone else until this returns.
namespace InflateAhead {

std::optional<FormatKitError> readPart(const OOXMLArchive& archive, const QString& path,
                                       const std::function<bool(const char*, qsizetype)>& sink);
// The same with a limit on the inflated size of its own.
std::optional<FormatKitError> readPart(const OOXMLArchive& archive, const QString& path,
                                       const std::function<bool(const char*, qsizetype)>& sink, qint64 maxSize);

} // namespace InflateAhead
