#include "editor/canvas/EditorInlineTextView.h"

#include <QKeyEvent>

namespace vesk {

EditorInlineTextView::EditorInlineTextView(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUndoRedoEnabled(true);
    setContentsMargins(0, 0, 0, 0);
    // The padding is the view's margin: a document margin is a format change, which enters the undo history.
    document()->setDocumentMargin(0);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (changed) changed();
    });
}

void EditorInlineTextView::setInset(double inset)
{
    const int margin = qRound(inset);
    if (viewportMargins() != QMargins(margin, margin, margin, margin)) setViewportMargins(margin, margin, margin, margin);
}

std::optional<QString> EditorInlineTextView::styleLetter(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (modifiers != Qt::ControlModifier) return std::nullopt;
    switch (event.key()) {
    case Qt::Key_B: return QStringLiteral("b");
    case Qt::Key_I: return QStringLiteral("i");
    case Qt::Key_U: return QStringLiteral("u");
    default: return std::nullopt;
    }
}

bool EditorInlineTextView::event(QEvent* event)
{
    // Style keys and Ctrl+Return belong to the box even where an application shortcut has the same keys.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool commit = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier);
        if (styleLetter(*key) || commit) {
            event->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void EditorInlineTextView::keyPressEvent(QKeyEvent* event)
{
    if (const std::optional<QString> letter = styleLetter(*event)) {
        if (styleCommand) styleCommand(*letter);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return finish(false);
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && (event->modifiers() & Qt::ControlModifier)) {
        event->accept();
        return finish(true);
    }
    QPlainTextEdit::keyPressEvent(event);
}

void EditorInlineTextView::finish(bool commit)
{
    QWidget* canvas = parentWidget();
    if (finished) finished(commit);
    if (canvas) canvas->setFocus(Qt::OtherFocusReason);
}

void EditorInlineTextView::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // The window going to the background or a menu opening keeps the edit open.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
    if (finished) finished(true);
}

} // namespace vesk
