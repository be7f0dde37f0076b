#pragma once

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace vesk {

// The preview window of the recent-captures panel: the screenshot at a size that fits the screen, or a
// recording's first frame and duration with a button that opens the file in the desktop's player. Space,
// Escape and the window's close button close it.
class QuickAccessPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int maximumSide = 1600;

    explicit QuickAccessPreview(QWidget* parent = nullptr);
    ~QuickAccessPreview() override;

    // Shows the capture's file, a new one centred in `area` (screen coordinates); a file already shown
    // stays as it is.
    void open(const QUrl& url, const QString& title, bool isVideo, const QRect& area);
    // Hides the window without announcing it.
    void dismiss();

    const std::optional<QUrl>& url() const { return url_; }
    // The picture shown, once loaded.
    const std::optional<QImage>& picture() const { return picture_; }
    QString caption() const;

Q_SIGNALS:
    // The user closed the window.
    void closed();
    void pictureLoaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static QCoro::Task<> load(QPointer<QuickAccessPreview> window, QString path, bool isVideo,
                              std::shared_ptr<std::atomic<bool>> cancel);
    void showPicture();

    std::optional<QUrl> url_;
    std::optional<QImage> picture_;
    std::shared_ptr<std::atomic<bool>> loading_;
    QLabel* pictureLabel_;
    QLabel* caption_;
    QPushButton* openButton_;
};

} // namespace vesk
