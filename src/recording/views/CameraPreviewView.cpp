/*
 * Presents one camera's picture in a window-modal sheet driven by a preview model, whose signals
 * select the visible page, set the status text and feed the surface. Control runs from the first
 * show, which starts the model, to the dialog's finished signal, which closes it asynchronously;
 * deletion is queued only once that has ended. Because the sheet deletes itself, it must be
 * allocated on the heap.
 */
#include "recording/views/CameraPreviewView.h"

#include "recording/capture/CameraPreviewModel.h"
#include "recording/views/CameraPreviewSurface.h"
#include "ui/PlainText.h"
#include "ui/Symbols.h"
#include "ui/VeskButtonStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vesk {

namespace {

// The picture area: black, with rounded corners.
class PictureArea : public QStackedWidget {
public:
    using QStackedWidget::QStackedWidget;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The mask is a fixed region in widget coordinates, so it has to be rebuilt whenever the
        // size changes. It also clips the child pages, which keeps the camera surface from
        // painting over the rounded corners.
        QStackedWidget::resizeEvent(event);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
    }
};

} // namespace

// Hands the main constructor a null camera system, which goes on to the preview model as it is.
CameraPreviewView::CameraPreviewView(AppModel& model, const QString& deviceID, bool mirrored, QWidget* parent)
    : CameraPreviewView(model, deviceID, mirrored, nullptr, parent)
{
}

CameraPreviewView::CameraPreviewView(AppModel& model, const QString& deviceID, bool mirrored,
                                     std::shared_ptr<CameraSystem> cameras, QWidget* parent)
    : QDialog(parent)
    , deviceID_(deviceID)
    , mirrored_(mirrored)
    , model_(new CameraPreviewModel(model, std::move(cameras), this))
{
    setObjectName(QStringLiteral("cameraPreview"));
    setWindowTitle(QStringLiteral("Camera preview"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(520);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    // The sheet follows the layout's size hint and can't be resized by hand, so it grows when the
    // status text wraps onto more lines.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* header = new QHBoxLayout;
    auto* symbol = new QLabel;
    Symbols::apply(symbol, QStringLiteral("video"), 20);
    auto* title = new QLabel(QStringLiteral("Camera preview"));
    title->setObjectName(QStringLiteral("cameraPreviewTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(17);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    QPushButton* done = VeskButtonStyle::button(QStringLiteral("Done"), VeskButtonStyle::Kind::secondary, this);
    done->setObjectName(QStringLiteral("cameraPreviewDone"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // Done.
    done->setAutoDefault(false);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(symbol);
    header->addWidget(title);
    header->addStretch();
    header->addWidget(done);
    layout->addLayout(header);

    picture_ = new PictureArea;
    picture_->setObjectName(QStringLiteral("cameraPreviewPicture"));
    picture_->setFixedSize(472, 270);
    auto* off = new QLabel;
    off->setObjectName(QStringLiteral("cameraPreviewOff"));
    off->setAlignment(Qt::AlignCenter);
    off->setStyleSheet(QStringLiteral("color: gray;"));
    Symbols::apply(off, QStringLiteral("video.slash"), 34);
    surface_ = new CameraPreviewSurface;
    surface_->setMirrored(mirrored_);
    // The off page has to go in first, because refresh finds it as widget(0).
    picture_->addWidget(off);
    picture_->addWidget(surface_);
    layout->addWidget(picture_);

    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("cameraPreviewStatus"));
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    status_->setFixedWidth(472);
    QFont caption = status_->font();
    caption.setPixelSize(11);
    status_->setFont(caption);
    status_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(status_);

    connect(model_, &CameraPreviewModel::changed, this, &CameraPreviewView::refresh);
    connect(model_, &CameraPreviewModel::pictureChanged, this, [this] { surface_->setPicture(model_->picture()); });
    // However the sheet closes, the camera stops and the claim is given back before the sheet goes.
    connect(this, &QDialog::finished, this, [this] {
        // The view is passed as a parameter, not captured: parameters are copied into the
        // coroutine's frame, while this closure is gone once the slot returns and must not be used
        // after the wait.
        auto closing = [](CameraPreviewView* view) -> QCoro::Task<> {
            QCoro::Task<> stopping = view->model_->close();
            co_await std::move(stopping);
            // From a later turn of the event loop: the stop may have ended inside the call that closed the
            // sheet, and a deletion asked for outside any event's handling waits for a loop that may not come.
            QMetaObject::invokeMethod(view, &QObject::deleteLater, Qt::QueuedConnection);
        };
        // The coroutine runs up to its first suspension here. Letting go of the task doesn't
        // cancel it; it resumes when the model has closed.
        QCoro::Task<> running = closing(this);
        Q_UNUSED(running);
    });
    refresh();
}

void CameraPreviewView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog gets a show event each time it reappears, but the camera must be started only once.
    if (started_) return;
    started_ = true;
    QCoro::Task<> starting = model_->start(deviceID_);
    Q_UNUSED(starting);
}

void CameraPreviewView::refresh()
{
    // The cast gives both branches one pointer type. While the model isn't running, the off page
    // hides whatever picture the surface still holds.
    picture_->setCurrentWidget(model_->running() ? static_cast<QWidget*>(surface_) : picture_->widget(0));
    status_->setText(PlainText::shown(model_->message()));
}

} // namespace vesk
