#include "editor/canvas/EditorWindow.h"

#include "editor/canvas/CanvasRepresentable.h"
#include "editor/canvas/CanvasScrollView.h"
#include "editor/canvas/EditorZoomState.h"
#include "editor/document/EditorDocument.h"
#include "pins/PinController.h"
#include "platform/Alerts.h"
#include "platform/Platform.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QToolButton>

namespace vesk {

EditorWindow::EditorWindow(std::shared_ptr<EditorDocument> document, AppModel* model, bool show)
    : document_(std::move(document))
    , model_(model)
    , zoomState_(new EditorZoomState(this))
    , canvasView_(CanvasRepresentable::make(document_, zoomState_))
    , subtitle_(new QLabel)
    , info_(new QLabel)
{
    setWindowTitle(document_->item().title);

    // The canvas colour shows around the picture.
    QPalette palette = canvasView_->palette();
    palette.setColor(QPalette::Window, Theme::canvas(Theme::schemeOf(this)));
    canvasView_->setPalette(palette);
    canvasView_->setAutoFillBackground(true);
    setCentralWidget(canvasView_);
    canvasView_->widget()->setFocus();
    subtitle_->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(subtitle_);
    // The document's outcomes (a refused project, a failed save) stay in sight; long ones wrap.
    info_->setTextFormat(Qt::PlainText);
    info_->setWordWrap(true);
    statusBar()->addWidget(info_, 1);
    connect(document_.get(), &EditorDocument::changed, this, &EditorWindow::refresh);
    info_->setText(document_->info());
    connect(document_.get(), &EditorDocument::infoChanged, info_, [this] { info_->setText(document_->info()); });
    refresh();
    // Until the editor's toolbar arrives, pinning sits at the right end of the status bar.
    auto* pinButton = new QToolButton;
    pinButton->setText(QStringLiteral("Pin above windows"));
    pinButton->setToolTip(QStringLiteral("Pin above windows"));
    pinButton->setAccessibleName(QStringLiteral("Pin above windows"));
    connect(pinButton, &QToolButton::clicked, this, &EditorWindow::pin);
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addPermanentWidget(pinButton);

    centre(QSize(1180, 800));
    if (show) bringToFront();
}

QString EditorWindow::subtitle() const
{
    return QStringLiteral("Vesk · %1 × %2").arg(document_->base().width()).arg(document_->base().height());
}

bool EditorWindow::prepareToClose()
{
    if (auto* focus = QApplication::focusWidget(); focus && focus->window() == this) focus->clearFocus();
    if (document_->save(model_)) return true;
    if (!isVisible()) return false;
    bringToFront();
    const auto answer = Platform::alerts().run(Alert{
        QStringLiteral("Your edit could not be saved"),
        document_->info(),
        {QStringLiteral("Keep editing"), QStringLiteral("Export a copy…"), QStringLiteral("Discard this edit")},
        {}});
    if (answer == 1) document_->exportImage();
    if (answer != 2) return false;
    document_->cancelPixelOperation();
    return true;
}

void EditorWindow::pin()
{
    const std::optional<QImage> image = document_->render(std::nullopt, 1, std::nullopt);
    if (!image) return;
    auto& pins = PinController::shared();
    pins.pin(*image, document_->item().title);
    document_->setInfo(pins.state.message);
}

void EditorWindow::refresh()
{
    subtitle_->setText(subtitle());
}

} // namespace vesk
