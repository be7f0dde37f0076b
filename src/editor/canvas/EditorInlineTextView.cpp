#include "editor/canvas/EditorInlineTextView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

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
    // The box's own look is painted behind the text; the canvas shows through everywhere else.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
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

void EditorInlineTextView::setLook(std::optional<QColor> background, double radius)
{
    background_ = std::move(background);
    radius_ = radius;
    update();
}

void EditorInlineTextView::setPixelFont(const QFont& font)
{
    // Point sizes are taken at the screen's resolution; the words are measured in pixels.
    QFont shown = font;
    shown.setPointSizeF(font.pointSizeF() * 72.0 / logicalDpiY());
    setFont(shown);
    document()->setDefaultFont(shown);
}

void EditorInlineTextView::scrollContentsBy(int dx, int dy)
{
    // The box always grows to hold its text, so its first line stays in view: a scroll asked for while a new
    // line is typed, before the box has grown, would hide it for good.
    if (verticalScrollBar()->value() != 0) return verticalScrollBar()->setValue(0);
    QPlainTextEdit::scrollContentsBy(dx, dy);
}

void EditorInlineTextView::paintLook()
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(frame, radius_, radius_);
    if (background_) painter.fillPath(path, *background_);
    painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 1));
    painter.drawPath(path);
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
    // The frame's own paint: the viewport holding the words is see-through and lies over it.
    if (event->type() == QEvent::Paint) {
        paintLook();
        return true;
    }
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
