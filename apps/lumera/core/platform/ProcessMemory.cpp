/*
 * Takes the second number of the kernel's one-line memory summary and scales it to bytes, giving 0
 * when opening or parsing fails.
 */
#include "platform/ProcessMemory.h"

#include <QByteArray>
#include <QFile>

#include <charconv>
#include <unistd.h>

namespace ProcessMemory {

qint64 residentBytes() {
    // statm: sizes in pages, the resident set second.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = statm.read(128);
    const qsizetype space = text.indexOf(' ');
    if (space < 0)
        return 0;
    qint64 pages = 0;
    const char* end = text.constData() + text.size();
    // from_chars skips no blanks, so start past the space: "5000 1200 300" yields 1200, or 4915200
    // bytes with 4096-byte pages.
    const char* from = text.constData() + space + 1;
    if (std::from_chars(from, end, pages).ec != std::errc())
        return 0;
    return pages * qint64(sysconf(_SC_PAGESIZE));
}

} // namespace ProcessMemory
