/*
 * A least-recently-used picture cache. The hash, the recency list and the running cost describe
 * the same set of pictures, so each change must update all three.
 */
#include "editor/document/OverlayPictureCache.h"

namespace vesk {

namespace {

qint64 costOf(const QImage& picture)
{
    return qint64(picture.bytesPerLine()) * picture.height();
}

} // namespace

std::optional<QImage> OverlayPictureCache::find(const QUuid& id)
{
    const auto found = m_pictures.constFind(id);
    if (found == m_pictures.constEnd()) return std::nullopt;
    m_recent.removeOne(id);
    m_recent.append(id);
    return *found;
}

void OverlayPictureCache::insert(const QUuid& id, const QImage& picture)
{
    // The old picture leaves first so its cost is not counted twice; it stays gone even if the new
    // one is too large to keep.
    if (const auto old = m_pictures.constFind(id); old != m_pictures.constEnd()) {
        m_cost -= costOf(*old);
        m_pictures.erase(old);
        m_recent.removeOne(id);
    }
    const qint64 cost = costOf(picture);
    if (cost > costLimit) return;
    while (!m_recent.isEmpty() && (m_pictures.size() >= countLimit || m_cost + cost > costLimit)) {
        const QUuid oldest = m_recent.takeFirst();
        m_cost -= costOf(m_pictures.take(oldest));
    }
    m_pictures.insert(id, picture);
    m_recent.append(id);
    m_cost += cost;
}

} // namespace vesk
