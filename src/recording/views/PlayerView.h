#pragma once

#include "platform/media/Player.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

namespace vesk {

// Shows a player's pictures whole inside the view, on black bars where the shapes differ, with inline
// controls: play/pause, a scrubber, elapsed and remaining time, mute, volume and full screen. The view never
// owns the player; when it goes away it pauses the player and lets go of it. Disabled, the controls are inert
// and the picture still follows the player.
class PlayerView : public QWidget {
    Q_OBJECT
public:
    explicit PlayerView(QWidget* parent = nullptr);
    ~PlayerView() override;

    // Showing the same player again changes nothing; another one (or none) replaces it.
    void setPlayer(media::Player* player);
    media::Player* player() const { return player_; }

    // Pauses the player and lets go of it, as when the view leaves the window.
    void detach();

    bool isFullScreenCopy() const { return fullScreenCopy_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refreshControls();
    void refreshTime();
    void toggleFullScreen();
    void showControls();
    void layoutControls();
    // What the player's pictures are drawn into: no larger pictures are needed while paused.
    QSize devicePixels() const;

    QPointer<media::Player> player_;
    QList<QMetaObject::Connection> connections_;
    QWidget* bar_;
    QToolButton* playButton_;
    QSlider* scrubber_;
    QLabel* elapsed_;
    QLabel* remaining_;
    QToolButton* muteButton_;
    QSlider* volume_;
    QToolButton* fullScreenButton_;
    QTimer ticker_;
    QTimer hideTimer_;
    bool fullScreenCopy_ = false;
    QPointer<PlayerView> fullScreen_;
};

} // namespace vesk
