#pragma once

#include "platform/AllocatorTuning.h"

#include <benchmark/benchmark.h>

// The main() of benchmark programs that open or write documents: the
// allocator is set up for large buffers before anything is allocated, as the
// programs that open documents do.
inline int tunedBenchmarkMain(int argc, char** argv) {
    AllocatorTuning::applyAtStart(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
