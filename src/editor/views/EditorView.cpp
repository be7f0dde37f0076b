/*
 * Assembles the editor's parts around one document and one shared view state, and routes the
 * signals between them. Document signals for tool, selection and processing lead to handlers that
 * mostly write to the view state. Its changed signal then shows or hides the inspector and opens
 * the comparison sheet. Recognising text runs as a coroutine apart from the widget, and colours
 * are applied again when the palette or the parent changes.
 */
#include "editor/views/EditorView.h"

#include "capture/CaptureController.h"
#include "editor/canvas/CanvasRepresentable.h"
#include "editor/canvas/CanvasScrollView.h"
#include "editor/canvas/EditorFocus.h"
#include "editor/canvas/EditorZoomState.h"
#include "editor/document/EditorDocument.h"
#include "editor/views/ComparisonExportView.h"
#include "editor/views/ContextBar.h"
#include "editor/views/EditorInspector.h"
#include "editor/views/EditorStatusBar.h"
#include "editor/views/EditorViewState.h"
#include "editor/views/MarkupToolbar.h"
#include "library/ImageTools.h"
#include "ui/Divider.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace vesk {

namespace {

// The task holds the document, so it may outlive the editor; the text window opens all the same.
QCoro::Task<> recognizeEditedImage(std::shared_ptr<EditorDocument> doc)
{
    // If rendering yields no image, the task ends without a message or a window.
    const std::optional<QImage> image = doc->renderAnnotations(std::nullopt, 1, std::nullopt);
    if (!image) co_return;
    QString text;
    try {
        QCoro::Task<QString> recognizing = ImageTools::recognize(*image);
        text = co_await recognizing;
    } catch (const std::exception& error) {
        // A failed recognition ends here with the error's text in the document's info, so no text
        // window opens for it.
        doc->setInfo(QString::fromUtf8(error.what()));
        co_return;
    }
    if (text.isEmpty()) text = QStringLiteral("No text found.");
    CaptureController::shared().showText(text);
}

// Changes only the Window role and keeps the rest of the widget's palette. Without the automatic
// fill, a plain child widget would not paint that colour.
void paintViewBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

// The last two initialisers read doc_, because the parameter is empty after the move. Members are
// set in the order the header declares them, so doc_ is ready for them and zoomState_ exists
// before state_ refers to it.
EditorView::EditorView(std::shared_ptr<EditorDocument> doc, const QString& library, QWidget* parent)
    : QWidget(parent)
    , doc_(std::move(doc))
    , zoomState_(new EditorZoomState(this))
    , state_(new EditorViewState(*zoomState_, this))
    , lastTool_(doc_->tool())
    , lastSelection_(doc_->selectedID())
{
    setObjectName(QStringLiteral("editorView"));
    setMinimumSize(900, 580);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    toolbar_ = new MarkupToolbar(*doc_, *state_, library,
                                 {[this] { resignFirstResponder(); }, [this] { recognizeText(); }}, this);
    column->addWidget(toolbar_);
    column->addWidget(Divider::make(Qt::Horizontal));

    contextBar_ = new ContextBar(doc_, *state_, this);
    column->addWidget(contextBar_);
    column->addWidget(Divider::make(Qt::Horizontal));

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    canvasView_ = CanvasRepresentable::make(doc_, zoomState_);
    middle->addWidget(canvasView_, 1);
    inspectorDivider_ = Divider::make(Qt::Vertical);
    middle->addWidget(inspectorDivider_);
    // Made without a parent; adding it to the layout gives it this view as its parent.
    inspector_ = new EditorInspector(*doc_, *state_);
    inspector_->setObjectName(QStringLiteral("inspector"));
    middle->addWidget(inspector_);
    column->addLayout(middle, 1);

    column->addWidget(Divider::make(Qt::Horizontal));
    statusBar_ = new EditorStatusBar(*doc_, *state_, this);
    column->addWidget(statusBar_);

    // Needs the toolbar, the status bar and the canvas, which it uses without null checks, so it
    // runs once all parts exist.
    applyColours();
    connect(doc_.get(), &EditorDocument::toolChanged, this, &EditorView::toolChanged);
    connect(doc_.get(), &EditorDocument::selectedIDChanged, this, &EditorView::selectionChanged);
    connect(doc_.get(), &EditorDocument::processingPixelsChanged, this, &EditorView::processingChanged);
    // One signal stands for any change of the view state, so both reactions must be harmless when
    // their own value is unchanged.
    connect(state_, &EditorViewState::changed, this, [this] {
        refreshInspector();
        presentComparison();
    });
    // No signal has arrived yet, so the first state of the inspector, the toolbar and the context
    // bar is set by hand.
    refreshInspector();
    processingChanged();
}

CropControls* EditorView::cropControls() const
{
    return contextBar_->cropControls();
}

ComparisonExportView* EditorView::comparisonSheet() const
{
    return comparisonSheet_;
}

void EditorView::resignFirstResponder()
{
    EditorFocus::resign(this);
}

void EditorView::recognizeText()
{
    recognizeEditedImage(doc_);
}

void EditorView::toolChanged()
{
    const EditTool tool = doc_->tool();
    // A signal that repeats the current tool is ignored. Otherwise it would close an inspector the
    // user had reopened while cropping.
    if (tool == lastTool_) return;
    lastTool_ = tool;
    if (tool == EditTool::crop) state_->setShowInspector(false);
}

// Acts only when the selected id differs from the last one seen, so details the user has closed
// for a mark do not reopen on a repeated signal. Clearing the selection leaves the details flag as
// it was.
void EditorView::selectionChanged()
{
    if (doc_->selectedID() == lastSelection_) return;
    lastSelection_ = doc_->selectedID();
    // The details open on the next look at the inspector; a closed inspector stays closed.
    if (doc_->selectedResizable()) state_->setShowDetails(true);
}

void EditorView::processingChanged()
{
    const bool busy = doc_->processingPixels();
    toolbar_->setEnabled(!busy);
    contextBar_->setEnabled(!busy);
    // The inspector disables itself.
    if (busy) {
        // Popovers are windows of their own and would stay usable.
        state_->setToolPopover(std::nullopt);
        state_->setMoreTools(false);
    }
}

void EditorView::refreshInspector()
{
    const bool shown = state_->showInspector();
    inspectorDivider_->setVisible(shown);
    inspector_->setVisible(shown);
}

void EditorView::presentComparison()
{
    const std::optional<ComparisonSnapshot>& snapshot = state_->comparison();
    // The view state reports other changes while the sheet is open, so an existing sheet ends the
    // call; a second one is never stacked on it.
    if (!snapshot || comparisonSheet_) return;
    // The export callback holds the document itself rather than this view, so it does not depend
    // on the view's lifetime.
    const std::shared_ptr<EditorDocument> doc = doc_;
    auto* sheet = new ComparisonExportView(*snapshot, doc_->item().title, [doc](const QString& path) {
        doc->setInfo(QStringLiteral("Exported ") + QFileInfo(path).fileName() + QStringLiteral("."));
    }, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // Emptying the snapshot emits changed and comes back to this method, which then returns at
    // once because there is nothing to show.
    connect(sheet, &QDialog::finished, this, [this] { state_->setComparison(std::nullopt); });
    // Stored before open(), so a change reported meanwhile finds the sheet. It is a QPointer and
    // turns null by itself when the closed sheet is deleted.
    comparisonSheet_ = sheet;
    sheet->open();
}

void EditorView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The window's look arrives as a palette change; painting sends one more, which is ignored.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) && !applyingColours_) {
        applyColours();
    }
}

void EditorView::applyColours()
{
    // setPalette() below sends a palette change back to changeEvent(), which would call this
    // method again without end. The flag is restored on every way out.
    const QScopedValueRollback<bool> applying(applyingColours_, true);
    const ColorScheme scheme = Theme::schemeOf(this);
    const QColor surface = Theme::surface(scheme);
    paintViewBackground(this, surface);
    // The bars are a strip of their own, a shade apart from the surface and the canvas.
    const QColor bar = scheme == ColorScheme::dark ? surface.lighter(112) : surface.darker(103);
    paintViewBackground(toolbar_, bar);
    paintViewBackground(statusBar_, bar);
    paintViewBackground(canvasView_, Theme::canvas(scheme));
}

} // namespace vesk
