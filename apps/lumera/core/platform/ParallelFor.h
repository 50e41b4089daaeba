#pragma once

#include <QtGlobal>
#include <functional>

// Runs a loop body over [0, count) on the calling thread and on a fixed set of
// helper threads (one per further core), in chunks handed out as threads
// become free; returns when every chunk is done. One loop runs on the helpers
// at a time: a loop started while another runs (or from inside a body) runs on
// its calling thread alone, so nothing ever waits for itself. A count below two
// chunks of `minChunk` also runs on the calling thread alone.
namespace ParallelFor {

void run(qsizetype count, qsizetype minChunk, const std::function<void(qsizetype begin, qsizetype end)>& body);

// How many threads run() may use, the caller included.
int threadCount();

// Inside a loop body: how many threads run that loop at once (1 when it runs
// on its calling thread alone, and outside any loop).
int sharers();

} // namespace ParallelFor
