/*
 * Builds the editor window's toolbar and keeps its items in step with the document. Each item's
 * trigger runs a method that first ends typing through the window's callback and then acts on the
 * shared document, or closes the window. In the other direction, a change signal from the document
 * queues one refresh, which sets every item's enabled state and the size line. The items are kept
 * in a map by identifier, and the refresh picks its rule for each by that identifier.
 */
#include "editor/canvas/EditorWindowToolbar.h"

#include "editor/document/EditorDocument.h"
#include "library/ImageTools.h"
#include "ui/Symbols.h"

#include <QAction>
#include <QLabel>
#include <QSizePolicy>
#include <QToolBar>
#include <QToolButton>

namespace vesk {

EditorWindowToolbar::EditorWindowToolbar(std::shared_ptr<EditorDocument> document, QWidget* window,
                                         std::function<void()> resignFocus)
    : QObject(window)
    , toolbar_(new QToolBar(QStringLiteral("VeskEditor"), window))
    , document_(std::move(document))
    , window_(window)
    , resignFocus_(std::move(resignFocus))
    , subtitle_(new QLabel(toolbar_))
{
    toolbar_->setObjectName(QStringLiteral("VeskEditor"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    // A main window's context menu lists the toggle action of each toolbar; hidden, it gives the
    // user no way to switch this toolbar off.
    toolbar_->toggleViewAction()->setVisible(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);

    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setContentsMargins(8, 0, 8, 0);
    toolbar_->addWidget(subtitle_);
    // The empty widget takes all spare width, which pushes the items added after it to the far end
    // from the size line.
    auto* flexible = new QWidget(toolbar_);
    flexible->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(flexible);
    addItem(QStringLiteral("undo"), QStringLiteral("Undo"), QStringLiteral("Undo"), QStringLiteral("arrow.uturn.backward"),
            false, &EditorWindowToolbar::undoEdit);
    addItem(QStringLiteral("redo"), QStringLiteral("Redo"), QStringLiteral("Redo"), QStringLiteral("arrow.uturn.forward"),
            false, &EditorWindowToolbar::redoEdit);
    toolbar_->addSeparator();
    addItem(QStringLiteral("copy"), QStringLiteral("Copy"), QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), true,
            &EditorWindowToolbar::copyImage);
    addItem(QStringLiteral("export"), QStringLiteral("Export"), QStringLiteral("Export"), QStringLiteral("square.and.arrow.up"),
            true, &EditorWindowToolbar::exportImage);
    addItem(QStringLiteral("done"), QStringLiteral("Done"), QStringLiteral("Save edits and close"), QString(), true,
            &EditorWindowToolbar::finish);

    // The document notifies before its values settle; the refresh reads them in the next turn.
    connect(document_.get(), &EditorDocument::changed, this, [this] {
        // Several changes in one turn share a single refresh. The flag is cleared before refresh()
        // runs, so a change raised during it queues another.
        if (refreshQueued_) return;
        refreshQueued_ = true;
        QMetaObject::invokeMethod(this, [this] {
            refreshQueued_ = false;
            refresh();
        }, Qt::QueuedConnection);
    });
    // No change signal has come yet, so the first states and the size line are set here, once all
    // items exist.
    refresh();
}

QAction* EditorWindowToolbar::addItem(const QString& identifier, const QString& label, const QString& toolTip,
                                      const QString& symbol, bool button, void (EditorWindowToolbar::*action)())
{
    auto* item = toolbar_->addAction(label);
    item->setObjectName(identifier);
    item->setToolTip(toolTip);
    if (!symbol.isEmpty()) item->setIcon(Symbols::icon(symbol));
    connect(item, &QAction::triggered, this, action);
    auto* widget = qobject_cast<QToolButton*>(toolbar_->widgetForAction(item));
    if (widget) {
        widget->setObjectName(identifier);
        widget->setAccessibleName(identifier == QLatin1String("copy") ? QStringLiteral("Copy image") : label);
        // Reached by Tab like every control of the window; a click leaves the keyboard with the canvas.
        widget->setFocusPolicy(Qt::TabFocus);
        // The push buttons show their title beside the symbol; Undo and Redo show the symbol alone.
        if (button) widget->setToolButtonStyle(symbol.isEmpty() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    }
    // The map only points to the action, which the toolbar owns. A second item with the same
    // identifier would not replace the first here.
    items_.emplace(identifier, item);
    return item;
}

QAction* EditorWindowToolbar::item(const QString& identifier) const
{
    const auto found = items_.find(identifier);
    return found == items_.end() ? nullptr : found->second;
}

// Read from the base image at each call, so a base of 1920 by 1080 pixels gives "Vesk · 1920 ×
// 1080".
QString EditorWindowToolbar::subtitle() const
{
    return QStringLiteral("Vesk · %1 × %2").arg(document_->base().width()).arg(document_->base().height());
}

void EditorWindowToolbar::undoEdit()
{
    // Typing ends first, so text still open in the inline editor is committed before the undo
    // runs. The window check keeps the callback from reaching a window already destroyed.
    if (window_ && resignFocus_) resignFocus_();
    document_->undo();
}

void EditorWindowToolbar::redoEdit()
{
    if (window_ && resignFocus_) resignFocus_();
    document_->redo();
}

// EditorWindow also calls this directly for Ctrl+C, past the item's enabled state, so its key
// table does its own checks for pixel processing and the crop tool.
void EditorWindowToolbar::copyImage()
{
    if (window_ && resignFocus_) resignFocus_();
    const std::optional<QImage> image = document_->render(std::nullopt, 1, std::nullopt);
    // Without a picture the clipboard and the document's message stay as they were.
    if (!image) return;
    ImageTools::copy(*image);
    document_->setInfo(QStringLiteral("Copied image."));
}

void EditorWindowToolbar::exportImage()
{
    if (window_ && resignFocus_) resignFocus_();
    document_->exportImage();
}

void EditorWindowToolbar::finish()
{
    if (window_ && resignFocus_) resignFocus_();
    // The close can be refused while a save is under way; EditorWindow then calls close() again
    // once that save succeeds.
    if (window_) window_->close();
}

// The order of the tests matters: pixel processing disables every item, whatever the other states.
// The crop tool then blocks Copy, Export and Done, while Undo and Redo still follow their stacks.
// For example, cropping with one undo step and no redo step leaves only Undo enabled.
void EditorWindowToolbar::refresh()
{
    const EditorDocument& doc = *document_;
    for (const auto& [identifier, item] : items_) {
        bool enabled = true;
        if (doc.processingPixels()) enabled = false;
        else if (doc.tool() == EditTool::crop
                 && (identifier == QLatin1String("copy") || identifier == QLatin1String("export") || identifier == QLatin1String("done")))
            enabled = false;
        else if (identifier == QLatin1String("undo")) enabled = !doc.undoStack().isEmpty();
        else if (identifier == QLatin1String("redo")) enabled = !doc.redoStack().isEmpty();
        else if (identifier == QLatin1String("export")) enabled = !doc.exporting();
        item->setEnabled(enabled);
    }
    subtitle_->setText(subtitle());
    if (window_) window_->setAccessibleDescription(subtitle());
}

} // namespace vesk
