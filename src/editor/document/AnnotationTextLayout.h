#pragma once

#include "editor/document/AnnotationTextAttributes.h"

#include <QString>

#include <memory>

class QPainter;
class QPointF;
class QTextLayout;

namespace vesk {

// Words broken into lines at a width, line by line from the top, each line as high as the font's ascent,
// descent and leading. Line feeds end lines.
class AnnotationTextLayout {
public:
    AnnotationTextLayout(const QString& text, const AnnotationTextAttributes& attributes, double width);
    ~AnnotationTextLayout();

    double height() const;
    int lineCount() const;

    // Draws the lines with their first line's top at `topLeft`, aligned within the width.
    void draw(QPainter& painter, const QPointF& topLeft) const;

private:
    void drawLines(QPainter& painter, const QPointF& topLeft) const;
    void drawShadow(QPainter& painter, const QPointF& topLeft) const;

    AnnotationTextAttributes attributes_;
    std::unique_ptr<QTextLayout> layout_;
    double width_ = 0;
    double height_ = 0;
};

} // namespace vesk
