#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace vesk {

// The content of a "Recognized text" window: a heading, the text (selectable, scrolling) and a button
// that puts the whole text on the clipboard again. Holds its own copy of the text.
class RecognizedTextView : public QWidget {
    Q_OBJECT
public:
    explicit RecognizedTextView(QString text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    QPlainTextEdit* textView() const { return textView_; }
    QPushButton* copyButton() const { return copyButton_; }

private:
    const QString text_;
    QPlainTextEdit* textView_;
    QPushButton* copyButton_;
};

} // namespace vesk
