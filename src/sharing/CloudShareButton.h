#pragma once

#include "library/CaptureItem.h"

#include <QImage>
#include <QToolButton>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vesk {

class CloudModel;
class Popover;

// "Upload & copy link" for one library capture: pressing it uploads the capture through the sharing model
// and opens a popover that follows the upload (progress, cancel, the link to copy or open) and leads to the
// cloud window. The upload belongs to the model, so closing the popover, or the card or editor holding
// the button, leaves it running. Shows nothing while sharing is unavailable.
class CloudShareButton : public QToolButton {
    Q_OBJECT
public:
    // The editor's current image, when the place can render one; no image closes the popover.
    using Rendered = std::function<std::optional<QImage>()>;

    // Without `rendered`, the capture's file in the library folder is uploaded.
    CloudShareButton(CloudModel& cloud, CaptureItem item, QString library, Rendered rendered = {}, QWidget* parent = nullptr);

    // Opens the cloud window; the application's by default.
    std::function<void()> showCloud;

    Popover* popover() const { return popover_; }
    bool showing() const;

    void setVisible(bool visible) override;

private:
    void press();
    void open();
    void updatePopover();

    CloudModel& cloud_;
    CaptureItem item_;
    QString library_;
    Rendered rendered_;
    Popover* popover_;
    QLabel* stateMessage_;
    QProgressBar* progress_;
    QPushButton* cancel_;
    QWidget* linkRow_;
    QLabel* modelMessage_;
};

} // namespace vesk
