#include "editor/canvas/EditorWindow.h"

#include "editor/canvas/CanvasScrollView.h"
#include "editor/canvas/EditorCanvas.h"
#include "editor/canvas/EditorWindowToolbar.h"
#include "editor/document/EditorDocument.h"
#include "editor/views/ContextBar.h"
#include "editor/views/EditorInspector.h"
#include "editor/views/EditorStatusBar.h"
#include "editor/views/EditorView.h"
#include "editor/views/MarkupToolbar.h"
#include "library/AppModel.h"
#include "platform/Alerts.h"
#include "platform/Platform.h"
#include "platform/WindowFit.h"
#include "ui/FocusIndicator.h"
#include "ui/PlainText.h"
#include "ui/ReadingOrder.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QToolBar>

#include <utility>

namespace vesk {

namespace {

// The letter of a key, lowercased; empty for keys that type no letter.
QString keyLetter(const QKeyEvent& event)
{
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar(u'a' + (key - Qt::Key_A)));
    return {};
}

} // namespace

EditorWindow::EditorWindow(std::shared_ptr<EditorDocument> document, AppModel* model, bool show)
    : EditorWindow(document->item().title, model)
{
    open(std::move(document));
    if (show) bringToFront();
}

EditorWindow::EditorWindow(const QString& title, AppModel* model)
    : model_(model)
{
    setWindowTitle(PlainText::shown(title));
    setCentralWidget(new QWidget(this));
    qApp->installEventFilter(this);
    centre(QSize(1180, 800));
}

void EditorWindow::open(std::shared_ptr<EditorDocument> document)
{
    prepare(std::move(document));
    attach();
}

void EditorWindow::prepare(std::shared_ptr<EditorDocument> document)
{
    document_ = std::move(document);
    chrome_ = new EditorWindowToolbar(document_, this, [this] { resignFirstResponder(); });
    view_ = new EditorView(document_, model_ ? model_->library() : AppModel::defaultLibraryFolder());
    // Made the window's own while hidden, the view takes its style now rather than in the turn that shows it.
    view_->setParent(this);
    view_->ensurePolished();
}

void EditorWindow::attach()
{
    if (attached_) return;
    attached_ = true;
    const QSize placed = size();
    addToolBar(Qt::TopToolBarArea, chrome_->toolbar());
    setCentralWidget(view_);
    // A shown window would show them on its next turn, too late for the fit to count them. Showing them
    // may grow the window to their least size for a moment.
    chrome_->toolbar()->show();
    view_->show();
    // The window was placed before its content came, and may have been moved since: it keeps its size and
    // place, and the content scrolls where the screen has no room for it.
    WindowFit::keepOnScreen(*this, placed);
    canvasView()->widget()->setFocus();
}

QString EditorWindow::subtitle() const
{
    return chrome_->subtitle();
}

CanvasScrollView* EditorWindow::canvasView() const
{
    return view_->canvasView();
}

EditorZoomState& EditorWindow::zoomState() const
{
    return view_->zoomState();
}

CropControls* EditorWindow::cropControls() const
{
    return view_->cropControls();
}

bool EditorWindow::editingText() const
{
    if (!document_) return false;
    const QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != this) return false;
    return qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus)
        || qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus);
}

void EditorWindow::resignFirstResponder()
{
    if (view_) view_->resignFirstResponder();
}

bool EditorWindow::passesToCanvas(const QWidget* focused, const QKeyEvent& key) const
{
    // A button would take the arrows for moving the focus; Space and Return press it, Tab moves on.
    if (!view_ || focused != QApplication::focusWidget() || !qobject_cast<const QAbstractButton*>(focused)) return false;
    if (key.modifiers() & Qt::ControlModifier) return false;
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Space:
    case Qt::Key_Select:
    case Qt::Key_Return:
    case Qt::Key_Enter: return false;
    default: return true;
    }
}

bool EditorWindow::focusNextPrevChild(bool next)
{
    if (!view_) return VeskWindow::focusNextPrevChild(next);
    QWidget* canvas = canvasView()->widget();
    // The canvas holds the keyboard from the start without showing it: the first Tab shows where it is.
    if (canvas->hasFocus() && !testAttribute(Qt::WA_KeyboardFocusChange)) {
        setAttribute(Qt::WA_KeyboardFocusChange);
        FocusIndicator::showFocusOf(canvas);
        return true;
    }
    return ReadingOrder::moveFocus({chrome_->toolbar(), view_->markupToolbar(), view_->contextBar(), canvas,
                                    view_->inspector(), view_->statusBar()},
                                   next);
}

bool EditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (!document_ || (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const SeenKey seen{event, type, key->key(), key->modifiers(), key->timestamp(), false};
    // A key the focused widget ignored travels on to its parents: the table ran for it already.
    if (lastKey_ && lastKey_->sameEvent(seen) && lastKey_->type == type) return false;
    bool consumed = false;
    if (type == QEvent::KeyPress && lastKey_ && lastKey_->type == QEvent::ShortcutOverride && lastKey_->sameKey(seen)) {
        // The table ran at the shortcut override of this press.
        consumed = lastKey_->consumed;
    } else {
        consumed = performKeyEquivalent(*key);
        // Accepting the override keeps application shortcuts (Copy, Paste ...) from running; the key press
        // that follows is then swallowed.
        if (consumed && type == QEvent::ShortcutOverride) key->accept();
    }
    if (!consumed && type == QEvent::KeyPress && passesToCanvas(widget, *key)) {
        consumed = static_cast<EditorCanvas*>(canvasView()->widget())->handleKey(key);
    }
    lastKey_ = seen;
    lastKey_->consumed = consumed;
    return consumed;
}

bool EditorWindow::performKeyEquivalent(const QKeyEvent& event)
{
    EditorDocument& doc = *document_;
    const int code = event.key();
    if ((code == Qt::Key_Return || code == Qt::Key_Escape || code == Qt::Key_Enter)
        && doc.handleCropKey(event, editingText())) {
        return true;
    }
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (!(modifiers & Qt::ControlModifier)) return false;
    if (doc.processingPixels()) return false;
    const QString key = keyLetter(event);
    if (editingText() && QStringLiteral("czdbiu").contains(key) && !key.isEmpty()) return false;
    if (doc.handleTextStyleKey(event)) return true;
    if (doc.tool() == EditTool::crop && (key == QLatin1String("s") || key == QLatin1String("c"))) {
        doc.setInfo(QStringLiteral("Apply or cancel the crop before saving, copying or exporting."));
        return true;
    }
    if (key.isEmpty()) return false;

    const bool shift = modifiers & Qt::ShiftModifier;
    if (key == QLatin1String("z")) {
        if (shift) doc.redo();
        else doc.undo();
        return true;
    }
    if (key == QLatin1String("s")) {
        resignFirstResponder();
        if (shift) doc.exportImage();
        // Pressed again while a save writes, it saves what was edited meanwhile once that save is done.
        else if (doc.saving()) saveAgain_ = true;
        else save();
        return true;
    }
    if (key == QLatin1String("c")) {
        resignFirstResponder();
        chrome_->copyImage();
        return true;
    }
    if (key == QLatin1String("d")) {
        if (modifiers != Qt::ControlModifier || !doc.canDuplicateAnnotation()) return false;
        resignFirstResponder();
        doc.duplicateSelected();
        return true;
    }
    return false;
}

bool EditorWindow::prepareToClose()
{
    resignFirstResponder();
    if (!document_ || discarded_) return true;
    // A quit (a logout's SIGTERM can come before the button's release) keeps the mark being drawn.
    canvasView()->canvas()->finishDraft();
    if (document_->saving()) {
        closeWhenSaved_ = true;
        return false;
    }
    if (const std::optional<QString> refusal = document_->saveRefusal()) {
        document_->setInfo(*refusal);
        return discardAfterFailedSave();
    }
    // Done with nothing changed writes nothing.
    if (document_->isSaved()) return true;
    closeWhenSaved_ = true;
    save();
    return false;
}

QCoro::Task<> EditorWindow::save()
{
    const QPointer<EditorWindow> self(this);
    const std::shared_ptr<EditorDocument> document = document_;
    QCoro::Task<bool> saving = document->save(model_);
    const bool saved = co_await std::move(saving);
    if (!self) co_return;
    // A close waiting for this save saves the edits made meanwhile in turn; a failed save is not retried.
    const bool again = std::exchange(saveAgain_, false);
    if (!closeWhenSaved_) {
        if (again && saved) save();
        co_return;
    }
    closeWhenSaved_ = false;
    if (saved) {
        // Edits made while it was saving start a save of their own, which settles this close in turn.
        const bool closed = close();
        if (closed || !closeWhenSaved_) Q_EMIT closeSettled(closed);
        co_return;
    }
    discarded_ = discardAfterFailedSave();
    Q_EMIT closeSettled(discarded_ && close());
}

bool EditorWindow::discardAfterFailedSave()
{
    if (unattended_) {
        // The system is ending Vesk and nobody may be there to answer: the edit goes to Recovery, told at the
        // next start, and the quit goes on.
        try {
            document_->keepInRecovery(model_);
        } catch (const std::exception&) {
            // The system ends Vesk either way: holding the quit would only lose the rest of the shutdown.
        }
        document_->cancelPixelOperation();
        return true;
    }
    if (!isVisible()) {
        // No alert for a window nobody sees: the library's status line says why it stays.
        (model_ ? *model_ : AppModel::shared()).setStatus(document_->info());
        return false;
    }
    // A minimised editor comes back, so the user sees which window asks.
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

bool EditorWindow::prepareToQuitUnattended()
{
    unattended_ = true;
    return prepareToClose();
}

} // namespace vesk
