#pragma once

#include "platform/SlotPool.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <malloc.h>
#include <unistd.h>

// The process's resident memory, for benchmarks that report what an
// operation adds on top of what it started with.
namespace BenchMemory {

inline double residentMB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1e6 : 0;
}

// Resets the process's peak resident size, so peakResidentMB (VmHWM) reads
// the peak from here on.
inline void resetPeakResident() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// The peak resident size in kB of `process` ("self" or a process id) as the
// kernel reports it; 0 once it has ended.
inline double peakResidentKB(const QString& process = QStringLiteral("self")) {
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble();
    return 0;
}

inline double peakResidentMB() { return peakResidentKB() / 1e3; }

// Bytes the C library's allocator has handed out and not yet had back, and
// the slabs the cells' pools of small blocks hold.
inline size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd + SlotPool::heldBytes();
}

} // namespace BenchMemory
