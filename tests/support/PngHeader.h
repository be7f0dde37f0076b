#pragma once

#include <QByteArray>
#include <QtEndian>

namespace vesk::test {

// The start of a PNG whose header declares the given size, with valid checksums and no pixel data: a
// reader must refuse it from the size alone, before it allocates anything.
inline QByteArray pngDeclaring(quint32 width, quint32 height)
{
    const auto crc = [](const QByteArray& bytes) {
        quint32 value = 0xffffffffu;
        for (const char byte : bytes) {
            value ^= quint8(byte);
            for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ (0xedb88320u & (0u - (value & 1u)));
        }
        return value ^ 0xffffffffu;
    };
    const auto bigEndian = [](quint32 value) {
        QByteArray bytes(4, '\0');
        qToBigEndian(value, bytes.data());
        return bytes;
    };
    // 8-bit RGBA, no interlace.
    const QByteArray header = "IHDR" + bigEndian(width) + bigEndian(height) + QByteArray("\x08\x06\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + header + bigEndian(crc(header));
}

} // namespace vesk::test
