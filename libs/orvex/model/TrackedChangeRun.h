#pragma once

#include "orvex/model/TrackedRevision.h"

#include <vector>

namespace orvex {

struct Run;

// The runs inside one tracked insertion or deletion; they may be of any kind.
struct TrackedChangeRun {
    TrackedRevision revision;
    std::vector<Run> runs;

    bool operator==(const TrackedChangeRun&) const = default;
};

} // namespace orvex

#include "orvex/model/Run.h"
