#pragma once

#include "capture/CaptureAspect.h"

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QRegion>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace vesk {

// The full-display overlay in which the user chooses a capture rectangle on one display: drag, move with
// Space, square with Shift, constrain to an aspect, or type an exact pixel size. Every rectangle it reports
// is in its own coordinates (points, top-left origin) and lies on whole display pixels. The owner sets the
// hooks and closes the view; the view never closes itself.
class SelectionView : public QWidget {
    Q_OBJECT
public:
    explicit SelectionView(QWidget* parent = nullptr);

    // Still of this display: drawn as the background (none: transparent over the live screen) and the
    // loupe's source.
    void setPreview(const QPixmap& preview);
    void setPreviewPixels(const QImage& pixels);
    void setShowMagnifier(bool show);
    void setPixelScale(double scale);
    void setPrompt(const QString& prompt);
    void setIsFrozen(bool frozen);
    void setShowsAspectControls(bool shows);

    // Receives the chosen rectangle, or none when the user cancels. May be called more than once; the owner
    // makes the first call win.
    void setDone(std::function<void(std::optional<QRectF>)> done);
    // Target mode: the selection is whatever the provider gives for the pointer, and a release reports the
    // point to targetPicked instead of calling done.
    void setTargetProvider(std::function<std::optional<QRectF>(QPointF)> provider);
    void setTargetPicked(std::function<void(QPointF)> picked);
    // Shown as the selection regardless of the pointer, target or drag, until clearSelection().
    void setPinnedTarget(std::optional<QRectF> target);
    // Consulted first for every key press but Escape; true consumes the key.
    void setKeyHandler(std::function<bool(QKeyEvent*)> handler);
    // Told at every press, aspect change and size-field edit.
    void setSelectionStarted(std::function<void()> started);

    // Places the caller's view at the top of the HUD, height points tall, the HUD at most width wide.
    void installAccessory(QWidget* view, double height, double width);
    void refreshControls();
    void clearSelection();

    CaptureAspect aspect() const { return aspect_; }
    QString hintText() const;
    QRectF hudFrame() const;
    // The rectangle shown as the selection now, in view points; none when there is none.
    std::optional<QRectF> selection() const;

    // The size label of a selection, "<width> × <height> px" in display pixels, and where its text goes.
    static QString sizeLabel(const QRectF& selection, double scale);
    static QPointF labelOrigin(const QRectF& selection, const QSizeF& textSize, const QRectF& bounds);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void layoutHud();
    void flagsChanged(QKeyEvent* event);
    void drag(QPointF location, Qt::KeyboardModifiers modifiers);
    void changeSelectionMode();
    void cancelSelection();
    void sizeTextChanged();
    void clearDragState();
    void finishWith(std::optional<QRectF> rect);
    std::optional<QSize> exactPixels() const;
    struct Label {
        QString text;
        QFont font;
        QRectF textRect;
        QRectF plate;
    };
    Label label(const QRectF& selection) const;
    bool loupeVisible() const;
    QRegion dynamicRegion() const;
    void refresh();
    const QPixmap& dimmedPreview();

    QPixmap preview_;
    QPixmap dimmedPreview_; // preview_ with the dim applied, made on first paint
    QRegion shownRegion_;   // selection, label and loupe as last requested
    QImage previewPixels_;
    bool showMagnifier_ = true;
    double pixelScale_ = 1;
    QString prompt_;
    bool isFrozen_ = false;
    std::function<void(std::optional<QRectF>)> done_;
    std::function<std::optional<QRectF>(QPointF)> targetProvider_;
    std::function<void(QPointF)> targetPicked_;
    std::optional<QRectF> pinnedTarget_;
    std::function<bool(QKeyEvent*)> keyHandler_;
    std::function<void()> selectionStarted_;
    bool showsAspectControls_ = true;
    double accessoryHeight_ = 0;
    double accessoryWidth_ = 590;
    QVBoxLayout* controlStack_ = nullptr;

    // The drag state.
    std::optional<QPointF> start_;
    std::optional<QPointF> end_;
    bool spaceHeld_ = false;
    QPointF dragOffset_;
    std::optional<QRectF> moveOrigin_;
    std::optional<QPointF> movePointer_;
    std::optional<QRectF> movedSelection_;

    std::optional<QPointF> pointer_;
    bool optionHeld_ = false;
    bool shiftHeld_ = false;
    CaptureAspect aspect_ = CaptureAspect::free;

    QFrame* hud_ = nullptr;
    QComboBox* modePicker_ = nullptr;
    QLineEdit* widthField_ = nullptr;
    QLineEdit* heightField_ = nullptr;
    QWidget* sizeControls_ = nullptr;
    QLabel* hint_ = nullptr;
};

} // namespace vesk
