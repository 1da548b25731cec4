// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/large_buffer.h"

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace parlo {

QByteArray largeBuffer(qsizetype size)
{
    QByteArray buffer(size, Qt::Uninitialized);
#ifdef Q_OS_LINUX
    // Only the whole pages inside the buffer; untouched so far, they fault in as large pages.
    const auto page = quintptr(sysconf(_SC_PAGESIZE));
    const auto start = (quintptr(buffer.data()) + page - 1) & ~(page - 1);
    const auto end = (quintptr(buffer.data()) + quintptr(size)) & ~(page - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#endif
    return buffer;
}

} // namespace parlo
