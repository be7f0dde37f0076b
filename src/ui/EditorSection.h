#pragma once

#include <QWidget>

namespace vesk {

class PlainLabel;

// A titled block of controls in the editor's inspector: the title (12 points, semibold) above the content,
// 14 points apart, padded by 20 on every side and spanning the whole width, leading-aligned.
class EditorSection : public QWidget {
    Q_OBJECT
public:
    EditorSection(const QString& title, QWidget* content, QWidget* parent = nullptr);

    PlainLabel* titleLabel() const { return title_; }
    QWidget* content() const { return content_; }

private:
    PlainLabel* title_;
    QWidget* content_;
};

} // namespace vesk
