#pragma once

#include <QImage>
#include <QSize>

namespace vesk {

// Memory for large pictures. Fresh memory is mapped one 4 KiB page at a time on first write, and on a
// virtual machine those faults cost more than writing the picture itself (measured: 256 MB written row by
// row, 1.4–1.8 s of CPU against 0.04 s); a large picture's memory comes in huge pages, mapped all at once.
class PictureMemory {
public:
    // A picture whose pixels are not yet set, laid out as QImage lays out its own; a null picture when
    // there is no memory for it.
    static QImage allocate(QSize size, QImage::Format format);
};

} // namespace vesk
