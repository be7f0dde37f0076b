#pragma once

#include "editor/document/AnnotationTextStyle.h"
#include "editor/document/Ink.h"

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

    // The letter of a style key ("b", "i" or "u" with Ctrl alone), or none.
    static std::optional<QString> styleLetter(const QKeyEvent& event);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void finish(bool commit);
};

} // namespace vesk
