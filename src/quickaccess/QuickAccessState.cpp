/*
 * Holds the panel's short capture list with its selection, preview, running save and notices, and
 * signals changes to listeners. The selection is kept as an id rather than a place, so it survives
 * a list in which captures moved; selected and index look it up on each call. A selection change
 * goes through select, which drops the preview URL before it sends its own signal.
 */
#include "quickaccess/QuickAccessState.h"

#include <QSet>

#include <algorithm>

namespace vesk {

QuickAccessState::QuickAccessState(int limit, QObject* parent)
    : QObject(parent)
    , limit_(std::clamp(limit, 1, 20))
{
}

std::optional<CaptureItem> QuickAccessState::selected() const
{
    if (!selectedID_) return std::nullopt;
    for (const CaptureItem& item : items_) {
        if (item.id == *selectedID_) return item;
    }
    return std::nullopt;
}

int QuickAccessState::index() const
{
    if (!selectedID_) return 0;
    for (int position = 0; position < items_.size(); ++position) {
        if (items_[position].id == *selectedID_) return position;
    }
    return 0;
}

void QuickAccessState::synchronize(const QList<CaptureItem>& captures)
{
    const auto revisionShown = [this]() -> std::optional<int> {
        const std::optional<CaptureItem> shown = selected();
        return shown ? shown->imageRevision : std::nullopt;
    };
    // Read before items_ is replaced, since the lookup goes through that list.
    const std::optional<int> before = revisionShown();

    QList<CaptureItem> kept;
    QSet<QUuid> taken;
    for (const CaptureItem& item : captures) {
        if (kept.size() == limit_) break;
        if (taken.contains(item.id)) continue;
        taken.insert(item.id);
        kept.append(item);
    }
    items_ = kept;
    Q_EMIT itemsChanged();

    // A selected capture that left the list reads as no revision. If it had none before either,
    // the two are equal here and the select below clears the preview instead.
    if (revisionShown() != before) setPreviewURL(std::nullopt);
    if (!selectedID_ || !taken.contains(*selectedID_)) {
        select(items_.isEmpty() ? std::nullopt : std::optional<QUuid>(items_.first().id));
    }

    for (auto notice = notices_.begin(); notice != notices_.end();) {
        if (taken.contains(notice.key()) || notice.key() == savingID_) {
            ++notice;
        } else {
            notice = notices_.erase(notice);
        }
    }
    Q_EMIT noticesChanged();
}

void QuickAccessState::select(const std::optional<QUuid>& id)
{
    if (id && std::none_of(items_.cbegin(), items_.cend(), [&](const CaptureItem& item) { return item.id == *id; })) return;
    setPreviewURL(std::nullopt);
    selectedID_ = id;
    Q_EMIT selectedIDChanged();
}

void QuickAccessState::advance(int step)
{
    if (items_.isEmpty()) return;
    // With 5 items at index 4, a step of 1 gives 5 and is held to 4. The same capture is then
    // selected again, which still closes the preview.
    const int target = std::clamp(index() + step, 0, int(items_.size()) - 1);
    select(items_[target].id);
}

void QuickAccessState::setPreviewURL(const std::optional<QUrl>& url)
{
    if (previewURL_ == url) return;
    previewURL_ = url;
    Q_EMIT previewURLChanged();
}

void QuickAccessState::setSavingID(const std::optional<QUuid>& id)
{
    if (savingID_ == id) return;
    savingID_ = id;
    Q_EMIT savingIDChanged();
}

void QuickAccessState::setNotice(const QUuid& id, const QString& notice)
{
    notices_.insert(id, notice);
    Q_EMIT noticesChanged();
}

void QuickAccessState::removeNotice(const QUuid& id)
{
    if (notices_.remove(id) > 0) Q_EMIT noticesChanged();
}

} // namespace vesk
