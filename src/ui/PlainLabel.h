#pragma once

#include <QFrame>

namespace vesk {

// Outside text (a title, a file name, a status sentence) shown exactly as written, never as markup, on one
// line or wrapped onto a few. Text that does not fit ends in "…" (wrapped, a path in it is first shortened in
// its middle), and then the whole text is the tooltip.
class PlainLabel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit PlainLabel(const QString& text = {}, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setAlignment(Qt::Alignment alignment);
    // Wraps at word boundaries onto at most this many lines; 1 unless set.
    void setMaximumLineCount(int lines);
    int maximumLineCount() const { return maximumLines_; }
    // The text as drawn in the current width, its lines joined by line feeds.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateToolTip();
    // The lines drawn in the width; `cut` tells whether the text had to be shortened to fit.
    QStringList lines(int width, bool* cut = nullptr) const;
    // The text wrapped onto at most the maximum of lines, its end cut to fit; `cut` tells whether it was.
    QStringList wrapped(const QString& text, int width, bool* cut) const;

    QString text_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    int maximumLines_ = 1;
};

} // namespace vesk
