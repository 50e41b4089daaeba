#pragma once

// Large workbooks touch hundreds of megabytes of fresh heap. On virtual
// machines the first touch of each 4 KiB page is costly, and it can dominate
// opening a file. The C library's allocator can back its heap with
// transparent huge pages and grow it in larger steps, but it reads those
// settings only when a process starts; so the programs that open workbooks
// re-execute themselves once with them set.
namespace AllocatorTuning {

// Call first thing in main(). Returns when no re-execution is needed (the
// settings are already in place, were turned off with
// LUMERA_NO_ALLOCATOR_TUNING, or the platform has no such allocator) or when
// re-executing failed; otherwise the process image is replaced.
void applyAtStart(char** argv);

// True when `path` names a file large enough to be worth the tuned allocator
// (1 MiB or more): below that the second start costs more than the heap it
// would speed up. A name that is no readable file is no large input.
bool isLargeInput(const char* path);

// Gives the free memory the allocator holds back to the system, for after a
// large piece of work whose buffers are gone (reading a workbook leaves them
// spread over its helper threads' heaps, where the work after it cannot reuse
// them). No effect where the platform has no such allocator.
void releaseFreeMemory();

} // namespace AllocatorTuning
