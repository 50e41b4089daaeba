#pragma once

#include <QtGlobal>

// The memory this process holds, as the system counts it.
namespace ProcessMemory {

// Bytes resident in memory now; 0 where the system does not tell.
qint64 residentBytes();

} // namespace ProcessMemory
