// Inline text editing on EditorCanvas: the editor over the box being typed.
#include "editor/canvas/EditorCanvas.h"

#include "editor/canvas/EditorInlineTextView.h"
#include "editor/document/EditorDocument.h"

#include <QKeySequence>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// A style change of the box being typed, as a step of the editor's own undo history.
class TextStyleUndo : public QAbstractUndoItem {
public:
    TextStyleUndo(EditorCanvas* canvas, std::optional<AnnotationTextStyle> before, std::optional<AnnotationTextStyle> after)
        : canvas_(canvas)
        , before_(std::move(before))
        , after_(std::move(after))
    {
    }
    void undo() override
    {
        // Goes through replayTextStyle, since setDraftTextStyle would append a new undo step in
        // the middle of an undo.
        if (canvas_) canvas_->replayTextStyle(before_);
    }
    void redo() override
    {
        if (canvas_) canvas_->replayTextStyle(after_);
    }

private:
    // Becomes null when the canvas is destroyed, which turns a late undo or redo into a no-op.
    QPointer<EditorCanvas> canvas_;
    std::optional<AnnotationTextStyle> before_;
    std::optional<AnnotationTextStyle> after_;
};

// The editor's background for a box's appearance; none shows the picture through.
std::optional<QColor> editorBackground(const std::optional<AnnotationTextStyle>& style)
{
    if (!style) return std::nullopt;
    switch (style->appearance) {
    case TextAppearance::marker: return QColor::fromRgbF(1.0f, 0.88f, 0.36f);
    case TextAppearance::light: return QColor(Qt::white);
    case TextAppearance::dark: return QColor::fromRgbF(0.1f, 0.12f, 0.14f);
    case TextAppearance::accent: return QColor::fromRgbF(0.66f, 0.91f, 0.81f);
    case TextAppearance::plain:
    case TextAppearance::outline:
    case TextAppearance::shadow: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

double EditorCanvas::textEditorRadius(const Annotation& annotation, double scale)
{
    // Marker is decided first, so its radius ignores the width.
    if (annotation.textStyle && annotation.textStyle->appearance == TextAppearance::marker) return 2 * scale;
    if (!std::isfinite(annotation.width)) return 8 * scale;
    const double lower = annotation.textStyle ? 1.6 : 3.6;
    // The two factors cancel out, so the radius is the width kept within limits: at scale 1 a
    // styled box of width 1 gets 1.6, an unstyled one 3.6, and width 20 gets 12 either way.
    return std::clamp(annotation.width * 5 * 0.2, lower, 12.0) * scale;
}

void EditorCanvas::beginText(const Annotation& annotation)
{
    // The canvas is the parent and so owns the editor until finishText schedules its deletion.
    auto* editor = new EditorInlineTextView(this);
    editor->setGeometry(QRect());
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Text, annotation.ink.color());
    editor->setPalette(palette);
    // The text goes in before the callbacks are set, so filling the editor does not trigger a
    // layout.
    editor->setPlainText(annotation.text);
    // Both members must be set before layoutTextEditor, which returns at once if either is
    // missing.
    m_textAnnotation = annotation;
    m_textEditor = editor;
    // The callbacks hold a guarded pointer, so one that fires after the canvas is gone does
    // nothing.
    QPointer<EditorCanvas> self(this);
    editor->finished = [self](bool commit) {
        if (self) self->finishText(commit);
    };
    editor->changed = [self] {
        if (self) self->layoutTextEditor();
    };
    editor->styleCommand = [self](const QString& letter) {
        if (self) self->applyStyleKey(letter);
    };
    layoutTextEditor();
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    editor->selectAll();
    if (m_doc) {
        m_doc->setInfo(QStringLiteral("Type your note · %1 to finish · Esc to cancel")
                           .arg(QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText)));
    }
    update();
}

void EditorCanvas::applyStyleKey(const QString& letter)
{
    if (!m_textAnnotation) return;
    // A box without a style starts from the default one. For "b", bold becomes regular and any
    // other weight becomes bold.
    AnnotationTextStyle style = m_textAnnotation->textStyle.value_or(AnnotationTextStyle{});
    if (letter == QLatin1String("b")) style.weight = style.weight == TextWeight::bold ? TextWeight::regular : TextWeight::bold;
    else if (letter == QLatin1String("i")) style.italic = !style.italic;
    else if (letter == QLatin1String("u")) style.underline = !style.underline;
    setDraftTextStyle(style);
}

void EditorCanvas::setDraftTextStyle(const std::optional<AnnotationTextStyle>& style)
{
    // An equal style returns early, which keeps empty steps out of the undo history.
    if (!m_textAnnotation || m_textAnnotation->textStyle == style) return;
    // The change is a step of the editor's undo, so undo while typing steps back through styles too.
    if (m_textEditor && m_textEditor->isUndoRedoEnabled()) {
        // The document takes ownership of the item and does not run its redo, so the new style is
        // still applied below. The old style must be read here, before it is overwritten.
        m_textEditor->document()->appendUndoItem(new TextStyleUndo(this, m_textAnnotation->textStyle, style));
    }
    m_textAnnotation->textStyle = style;
    layoutTextEditor();
}

void EditorCanvas::replayTextStyle(const std::optional<AnnotationTextStyle>& style)
{
    // An undo step may be replayed when no box is being typed; there is nothing to restyle then.
    if (!m_textAnnotation) return;
    m_textAnnotation->textStyle = style;
    layoutTextEditor();
}

void EditorCanvas::layoutTextEditor()
{
    if (!m_textEditor || !m_textAnnotation) return;
    EditorInlineTextView& editor = *m_textEditor;
    const Annotation& annotation = *m_textAnnotation;
    const double s = m_imageScale;
    // The box is fitted to the text in the editor, not to the stored text, so the frame grows as
    // the user types.
    const QRectF box = annotation.fittingText(editor.toPlainText(), std::nullopt).textBounds();
    const QRectF image = imageRect();
    // From image to widget coordinates: at scale 2 with the image at x 10, a box at x 5 and 40
    // wide gives a frame at x 20, 80 wide. toAlignedRect rounds outwards, so fractions don't cut
    // the text.
    const QRect frame = QRectF(image.left() + box.left() * s, image.top() + box.top() * s, box.width() * s, box.height() * s)
                            .toAlignedRect();
    if (editor.geometry() != frame) editor.setGeometry(frame);
    editor.setInset(annotation.textInset() * s);

    // Typing also leads here through `changed`; the rest runs only when style, scale or ink differ
    // from what was last applied.
    if (editor.appliedStyle == annotation.textStyle && editor.appliedScale == s && editor.appliedInk == annotation.ink) return;
    // Restyling sets the document's defaults, which never enter the editor's undo history.
    const AnnotationTextAttributes attributes = annotation.textAttributes(s);
    // Kept and put back after the restyling, so cursor and selection survive a style change.
    const QTextCursor selection = editor.textCursor();
    editor.setPixelFont(attributes.font);
    QTextOption option = editor.document()->defaultTextOption();
    option.setAlignment(attributes.alignment);
    editor.document()->setDefaultTextOption(option);
    QPalette palette = editor.palette();
    palette.setColor(QPalette::Text, attributes.foreground);
    editor.setPalette(palette);
    editor.setTextCursor(selection);
    // Recorded for the comparison above; leaving one out would restyle on each layout or miss a
    // change.
    editor.appliedStyle = annotation.textStyle;
    editor.appliedScale = s;
    editor.appliedInk = annotation.ink;

    editor.setLook(editorBackground(annotation.textStyle), textEditorRadius(annotation, s));
}

void EditorCanvas::finishText(bool commit)
{
    if (!m_textEditor || !m_textAnnotation) return;
    EditorInlineTextView* editor = m_textEditor;
    // A copy, since the member is reset two lines on.
    const Annotation annotation = *m_textAnnotation;
    // Cleared before the editor is hidden: a nested finishText then stops at the check above, and
    // the text is committed or cancelled just once.
    m_textEditor.clear();
    m_textAnnotation.reset();
    // Removing the editor moves the focus away from it: that must not call back.
    editor->finished = nullptr;
    editor->changed = nullptr;
    editor->styleCommand = nullptr;
    const QString text = editor->toPlainText();
    const Annotation fitted = annotation.fittingText(text, std::nullopt);
    editor->hide();
    // Deleted later because this can run inside the editor's own `finished` callback, with the
    // editor still on the call stack.
    editor->deleteLater();
    if (m_doc) {
        // The document gets the text together with the annotation refitted to it. On cancel only
        // the message is set.
        if (commit) m_doc->updateText(text, fitted);
        else m_doc->setInfo(QStringLiteral("Text edit cancelled."));
    }
    update();
}

} // namespace vesk
