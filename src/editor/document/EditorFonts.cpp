/*
 * Builds the editor's fonts so that a requested size means pixels, whatever the screen's
 * resolution. The system, serif and monospaced fonts differ only in their family lists and share
 * one builder, which binds each font to a paint device that reports 72 dots per inch. A separate
 * check tells whether the family a font resolves to has an italic face.
 */
#include "editor/document/EditorFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPaintDevice>
#include <QStringList>

namespace vesk {

namespace {

class PixelDevice : public QPaintDevice {
public:
    // Nothing can be painted on this device; it only supplies metrics for fonts.
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        case PdmDevicePixelRatioScaled:
            // Qt divides this metric by the same scale, which gives a pixel ratio of 1.
            return int(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        default:
            return 1;
        }
    }
};

QFont make(const QStringList& families, double pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setFamilies(families);
    // At 72 dots per inch a point is one pixel, so 24 gives 24 pixels. Zero, negative and NaN
    // sizes become 1, as Qt rejects point sizes that are not positive.
    font.setPointSizeF(pixelSize > 0 ? pixelSize : 1);
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    // This constructor takes the resolution from the device; without it the points would be scaled
    // by the screen's.
    return QFont(font, EditorFonts::pixelDevice());
}

const QStringList& systemFamilies()
{
    // Built once, at the first call: an Inter registered later is not picked up.
    static const QStringList families = [] {
        QStringList list;
        if (QFontDatabase::families().contains(QStringLiteral("Inter"))) list << QStringLiteral("Inter");
        list << QStringLiteral("DejaVu Sans") << QStringLiteral("sans-serif");
        return list;
    }();
    return families;
}

} // namespace

QFont EditorFonts::system(double pixelSize, QFont::Weight weight)
{
    return make(systemFamilies(), pixelSize, weight);
}

QFont EditorFonts::serif(double pixelSize, QFont::Weight weight)
{
    return make({QStringLiteral("DejaVu Serif"), QStringLiteral("serif")}, pixelSize, weight);
}

QFont EditorFonts::monospaced(double pixelSize, QFont::Weight weight)
{
    return make({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")}, pixelSize, weight);
}

bool EditorFonts::hasItalicFace(const QFont& font)
{
    // The family actually matched, which may be a fallback and not the first one requested.
    const QString family = QFontInfo(font).family();
    const QStringList styles = QFontDatabase::styles(family);
    for (const QString& style : styles) {
        if (QFontDatabase::italic(family, style)) return true;
    }
    return false;
}

const QPaintDevice* EditorFonts::pixelDevice()
{
    // Lives until the program ends, so callers may keep the pointer and must not delete it.
    static const PixelDevice device;
    return &device;
}

} // namespace vesk
