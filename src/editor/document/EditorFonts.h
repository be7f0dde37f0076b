#pragma once

#include <QFont>

class QPaintDevice;

namespace vesk {

// The fonts marks are drawn with, at exact sizes in image pixels. The system face is Inter where it is
// installed (it has real Medium and SemiBold weights), DejaVu Sans otherwise.
class EditorFonts {
public:
    static QFont system(double pixelSize, QFont::Weight weight);
    static QFont serif(double pixelSize, QFont::Weight weight);
    static QFont monospaced(double pixelSize, QFont::Weight weight);

    // Whether the font's family has a real italic or oblique face, so italic needs no slant of our own.
    static bool hasItalicFace(const QFont& font);

    // A device of 72 dots per inch: fonts resolved for it measure their point size in pixels, which is
    // what text layouts in image pixels need (images themselves report the screen's resolution).
    static const QPaintDevice* pixelDevice();
};

} // namespace vesk
