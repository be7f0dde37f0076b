#pragma once

#include "sharing/CloudCapture.h"
#include "sharing/CloudUploadState.h"

#include <QList>
#include <QWidget>

#include <map>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace vesk {

class CloudModel;
class CloudStorageNotice;
class ContentPlaceholder;
class RefreshCoalescer;

// The cloud window's content: the account's storage and monthly usage, the running uploads and the hosted
// captures, which can be saved, copied, opened and deleted. Everything shown comes from the sharing model,
// and every action is one of its operations; the view keeps only the capture awaiting delete confirmation.
class CloudView : public QWidget {
    Q_OBJECT
public:
    explicit CloudView(CloudModel& cloud, QWidget* parent = nullptr);

    // The three forms of the state area; exactly one is visible.
    ContentPlaceholder* unavailableForm() const { return unavailable_; }
    QWidget* connectForm() const { return connectForm_; }
    QWidget* connectedContent() const { return connected_; }

    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* disconnectButton() const { return disconnect_; }
    QLineEdit* credentialField() const { return credential_; }
    QPushButton* connectButton() const { return connect_; }
    QWidget* usagePanel() const { return usage_; }
    QLabel* usageTitle() const { return usageTitle_; }
    QProgressBar* usageBar() const { return usageBar_; }
    QLabel* uploadsLine() const { return uploadsLine_; }
    QLabel* deliveryLine() const { return deliveryLine_; }
    CloudStorageNotice* storageNotice() const { return notice_; }
    QLabel* sharingCaption() const { return caption_; }
    ContentPlaceholder* capturesPlaceholder() const { return capturesPlaceholder_; }
    QScrollArea* captureList() const { return captureList_; }
    QPushButton* loadMoreButton() const { return loadMore_; }
    QLabel* statusLabel() const { return status_; }
    QProgressBar* loadingIndicator() const { return spinner_; }
    // One row per running upload and per hosted capture, in their order on screen.
    const QList<QWidget*>& uploadRows() const { return uploadRows_; }
    const QList<QWidget*>& captureRows() const { return captureRows_; }

    // Brings the view up to date now instead of on the next turn of the event loop.
    void flush();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What the capture rows show; they are rebuilt only when it changes.
    struct CaptureListing {
        QList<CloudCapture> captures;
        std::optional<QString> downloadingID;
        bool loading = false;
        bool canShare = false;
        bool operator==(const CaptureListing&) const = default;
    };

    void update();
    // Puts the status row under the key row or at the foot of the window.
    void placeStatus(bool underConnect);
    void updateUploads();
    void updateCaptures();
    QWidget* uploadRow(const QUuid& item, const CloudUploadState& state);
    QWidget* captureRow(const CloudCapture& capture, const CaptureListing& listing);
    void saveCopy(const CloudCapture& capture);
    void confirmDelete(const CloudCapture& capture);
    void restyle();

    CloudModel& cloud_;
    RefreshCoalescer* coalescer_;
    std::optional<CloudCapture> deleting_;

    QPushButton* refresh_;
    QPushButton* disconnect_;
    ContentPlaceholder* unavailable_;
    QWidget* connectForm_;
    QLineEdit* credential_;
    QPushButton* connect_;
    QWidget* connected_;
    QVBoxLayout* uploadColumn_;
    QWidget* usage_;
    QLabel* usageTitle_;
    QProgressBar* usageBar_;
    QLabel* uploadsLine_;
    QLabel* deliveryLine_;
    CloudStorageNotice* notice_;
    QLabel* caption_;
    ContentPlaceholder* capturesPlaceholder_;
    QScrollArea* captureList_;
    QVBoxLayout* captureColumn_;
    QPushButton* loadMore_;
    QProgressBar* downloadBar_ = nullptr;
    QProgressBar* spinner_;
    QLabel* status_;
    QWidget* statusRow_;
    QVBoxLayout* connectStatus_;
    QVBoxLayout* footStatus_;

    QList<QWidget*> uploadRows_;
    std::map<QUuid, CloudUploadState> shownUploads_;
    QList<QWidget*> captureRows_;
    std::optional<CaptureListing> shownListing_;
};

} // namespace vesk
