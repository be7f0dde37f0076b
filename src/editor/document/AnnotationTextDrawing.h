#pragma once

class QPainter;

namespace vesk {

struct Annotation;

// Draws a styled text mark: its box fill, then its words inside the inner margin.
class AnnotationTextDrawing {
public:
    // The painter's transform maps image pixels (top-left origin) onto its device.
    static void draw(const Annotation& annotation, QPainter& painter);
};

} // namespace vesk
