#pragma once

#include "library/CaptureItem.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace vesk {

// What the recent-captures panel shows: a short list of the newest library captures, the one shown, the
// file open in the preview window, the capture whose save-a-copy runs and one notice per capture.
// Main thread only; nothing of it is saved.
class QuickAccessState : public QObject {
    Q_OBJECT
public:
    // The limit is held to 1...20.
    explicit QuickAccessState(int limit, QObject* parent = nullptr);

    const QList<CaptureItem>& items() const { return items_; }
    const std::optional<QUuid>& selectedID() const { return selectedID_; }
    const std::optional<QUrl>& previewURL() const { return previewURL_; }
    const std::optional<QUuid>& savingID() const { return savingID_; }
    const QHash<QUuid, QString>& notices() const { return notices_; }
    int limit() const { return limit_; }

    // The shown capture, and its place in `items` (0 when nothing is shown).
    std::optional<CaptureItem> selected() const;
    int index() const;

    // Takes the application's whole list (newest first): the first `limit` distinct captures. The preview
    // closes unless the same capture stays shown at the same image revision; a capture that left the list
    // hands the selection to the first one; notices of captures neither listed nor being saved go.
    void synchronize(const QList<CaptureItem>& captures);
    // Shows the listed capture with this id (closing the preview, also for the shown one), or nothing with
    // none; an id that is not listed changes nothing.
    void select(const std::optional<QUuid>& id);
    // Moves the selection by `step` places, stopping at either end.
    void advance(int step);

    void setPreviewURL(const std::optional<QUrl>& url);
    void setSavingID(const std::optional<QUuid>& id);
    // Replaces the capture's notice.
    void setNotice(const QUuid& id, const QString& notice);
    void removeNotice(const QUuid& id);

Q_SIGNALS:
    void itemsChanged();
    void selectedIDChanged();
    void previewURLChanged();
    void savingIDChanged();
    void noticesChanged();

private:
    QList<CaptureItem> items_;
    std::optional<QUuid> selectedID_;
    std::optional<QUrl> previewURL_;
    std::optional<QUuid> savingID_;
    QHash<QUuid, QString> notices_;
    const int limit_;
};

} // namespace vesk
