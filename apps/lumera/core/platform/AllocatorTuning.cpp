#include "platform/AllocatorTuning.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string>
#include <unistd.h>

namespace AllocatorTuning {

void applyAtStart(char** argv) {
#if defined(__GLIBC__) && defined(__linux__)
    if (std::getenv("LUMERA_NO_ALLOCATOR_TUNING"))
        return;
    const char* current = std::getenv("GLIBC_TUNABLES");
    if (current && std::strstr(current, "glibc.malloc.hugetlb"))
        return;
    std::string tunables = current && *current ? std::string(current) + ":" : std::string();
    // Setting the heap's growth step turns off the allocator's sliding
    // threshold for mapping large blocks on their own, which would leave every
    // block over 128 KiB (the readers' row pieces, thousands for a large file)
    // mapped and unmapped afresh: the threshold is set where the sliding one
    // ends, so such blocks come from the heap again.
    tunables += "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864:glibc.malloc.mmap_threshold=33554432";
    if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // Still here: run on with the default allocator, and leave the setting in
    // place so a failed exec is not retried by children.
#else
    (void)argv;
#endif
}

bool isLargeInput(const char* path) {
    constexpr std::uintmax_t largeInputBytes = 1 << 20;
    std::error_code unknown;
    const std::uintmax_t size = std::filesystem::file_size(path, unknown);
    return !unknown && size >= largeInputBytes;
}

void releaseFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace AllocatorTuning
