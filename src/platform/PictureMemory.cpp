#include "platform/PictureMemory.h"

#include <limits>

#include <sys/mman.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace vesk {

namespace {

// Below this a picture takes QImage's own memory: few faults, and the heap reuses its blocks.
constexpr qsizetype largeBytes = 8 << 20;

struct Mapping {
    void* start;
    size_t bytes;
};

void release(void* info)
{
    const auto* mapping = static_cast<Mapping*>(info);
    ::munmap(mapping->start, mapping->bytes);
    delete mapping;
}

} // namespace

QImage PictureMemory::allocate(QSize size, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (size.isEmpty() || depth <= 0) return QImage(size, format);
    // Rows are padded to 32 bits, as in QImage's own memory.
    const qsizetype bytesPerLine = ((qsizetype(size.width()) * depth + 31) / 32) * 4;
    if (bytesPerLine > std::numeric_limits<int>::max() || bytesPerLine * size.height() < largeBytes) return QImage(size, format);
    const size_t bytes = size_t(bytesPerLine) * size_t(size.height());
    void* start = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) return {};
    // Both are only advice: without huge pages or the population call the memory is mapped as it is written.
    ::madvise(start, bytes, MADV_HUGEPAGE);
    ::madvise(start, bytes, MADV_POPULATE_WRITE);
    auto* mapping = new Mapping{start, bytes};
    QImage image(static_cast<uchar*>(start), size.width(), size.height(), bytesPerLine, format, release, mapping);
    if (image.isNull()) release(mapping);
    return image;
}

} // namespace vesk
