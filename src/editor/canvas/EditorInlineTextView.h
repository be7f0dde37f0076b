#pragma once

#include "editor/document/AnnotationTextStyle.h"
#include "editor/document/Ink.h"

#include <QColor>
#include <QPlainTextEdit>

#include <functional>
#include <optional>

namespace vesk {

// The plain-text editor a text box is typed in on the canvas. It only reports: that the user finished
// (true commits, false cancels), that the text changed, and that a style key (Ctrl+B, Ctrl+I, Ctrl+U) was
// pressed. It also remembers the style, scale and ink last applied to its text, so the canvas restyles only
// when one of them changes.
class EditorInlineTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit EditorInlineTextView(QWidget* parent = nullptr);

    std::function<void(bool)> finished;
    std::function<void()> changed;
    std::function<void(const QString&)> styleCommand;

    std::optional<AnnotationTextStyle> appliedStyle;
    std::optional<double> appliedScale;
    std::optional<Ink> appliedInk;

    // The padding between the frame and the text, on every side.
    void setInset(double inset);
    // The box behind the text: its fill (none shows the canvas through) and corner radius. The 1-pixel
    // accent border is drawn inside the frame and takes no room from the text.
    void setLook(std::optional<QColor> background, double radius);
    // The font of the words at the canvas zoom, given in image pixels per point: the widget shows it at
    // that many pixels whatever the screen's resolution.
    void setPixelFont(const QFont& font);

    // The letter of a style key ("b", "i" or "u" with Ctrl alone), or none.
    static std::optional<QString> styleLetter(const QKeyEvent& event);

protected:
    bool event(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void finish(bool commit);
    void paintLook();

    std::optional<QColor> background_;
    double radius_ = 2;
};

} // namespace vesk
