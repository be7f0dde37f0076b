/*
 * Keeps only the text of each line the observation reader returns, in its order.
 */
#include "platform/recognition/TextLineReader.h"

#include "platform/recognition/TextObservationReader.h"

namespace vesk {

QStringList TextLineReader::read(QImage page)
{
    // Stays false, so the reading is never cancelled partway.
    const std::atomic<bool> never{false};
    QStringList lines;
    for (const TextObservation& line : TextObservationReader::read(std::move(page), never)) lines.append(line.text);
    return lines;
}

} // namespace vesk
