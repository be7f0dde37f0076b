#include "videoeditor/views/RecordingEditorWindow.h"

#include "library/AppModel.h"
#include "library/VeskError.h"
#include "platform/Alerts.h"
#include "platform/Platform.h"
#include "videoeditor/model/VideoEditorModel.h"
#include "videoeditor/views/VideoEditorView.h"

#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace vesk {

RecordingEditorWindow::RecordingEditorWindow(CaptureItem item, std::shared_ptr<VideoEditorModel> model, bool show)
    : item_(std::move(item))
    , model_(std::move(model))
    , view_(new VideoEditorView(item_, model_, this))
{
    setWindowTitle(QStringLiteral("Vesk · Recording editor"));
    setCentralWidget(view_);
    view_->setFocus();
    view_->setKeyEquivalents(
        [this](const QKeyEvent& event, const QWidget* focus) { return performKeyEquivalent(event, focus); });
    centre(QSize(1000, 780));
    if (show) bringToFront();
}

bool RecordingEditorWindow::performKeyEquivalent(const QKeyEvent& event, const QWidget* focus)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (!(modifiers & Qt::ControlModifier)) return false;
    // A field being typed in keeps its own undo.
    if (focus && (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus))) {
        return false;
    }
    if (model_->exporting() || model_->preparingCanvas()) return false;
    const Qt::KeyboardModifiers others = modifiers & ~(Qt::ControlModifier | Qt::ShiftModifier);
    if (event.key() == Qt::Key_Z && others == Qt::NoModifier) {
        if (modifiers & Qt::ShiftModifier) model_->redoEdit();
        else model_->undoEdit();
        return true;
    }
    if (event.key() == Qt::Key_S && modifiers == Qt::ControlModifier) {
        model_->saveForClose();
        return true;
    }
    return false;
}

void RecordingEditorWindow::keyPressEvent(QKeyEvent* event)
{
    if (performKeyEquivalent(*event, focusWidget())) return;
    VeskWindow::keyPressEvent(event);
}

bool RecordingEditorWindow::prepareToClose()
{
    // A field being typed in ends its editing; what it holds is saved with the rest.
    if (QWidget* focus = focusWidget()) focus->clearFocus();
    if (model_->saveForClose()) return true;
    if (!isVisible()) return false;
    // A minimised editor comes back, so the user sees which recording asks.
    bringToFront();
    Alert alert{QStringLiteral("Your recording edits could not be saved"),
                model_->canvasMessage().value_or(model_->message()),
                {QStringLiteral("Keep editing"), QStringLiteral("Export a copy…"), QStringLiteral("Discard these edits")},
                {},
                {}};
    // A copy needs a usable project and preview, and one export at a time.
    if (!model_->exportable() || model_->exporting()) alert.disabledButtons = {1};
    const int answer = Platform::alerts().run(alert);
    if (answer == 1 && !alert.disabledButtons.contains(1)) model_->chooseExport(RecordingExport::Format::mp4());
    return answer == 2;
}

bool RecordingEditorWindow::prepareToQuitUnattended()
{
    if (QWidget* focus = focusWidget()) focus->clearFocus();
    const QString edits = QStringLiteral("Vesk was closed while the edits of the recording \"%1\" could not be saved").arg(item_.title);
    try {
        if (const std::optional<QString> copy = model_->keepForQuit()) {
            AppModel::shared().store().noteForNextStart(edits + QStringLiteral("; they were kept at %1.").arg(*copy));
        }
    } catch (const std::exception& error) {
        // The system ends Vesk either way: holding the quit would only lose the rest of the shutdown.
        AppModel::shared().store().noteForNextStart(edits + QStringLiteral(" or kept elsewhere. ") + describe(error));
    }
    // Nothing is left to save: the closes of the quit itself go through.
    model_->close();
    return true;
}

void RecordingEditorWindow::closeEvent(QCloseEvent* event)
{
    VeskWindow::closeEvent(event);
    if (event->isAccepted()) view_->disappear();
}

} // namespace vesk
