#pragma once

#include <QByteArray>
#include <QRandomGenerator>

namespace vesk::test {

// Bytes that no compression or coincidence makes shorter or equal by chance, the same for the same seed.
inline QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    for (qsizetype i = size / 4 * 4; i < size; ++i) bytes[i] = char(generator.generate());
    return bytes;
}

} // namespace vesk::test
