#pragma once

#include <QObject>

#include <optional>

namespace vesk {

// The editor's zoom as the interface keeps it: the requested zoom (none = fit) and the zoom actually shown,
// both in display pixels per image pixel. The canvas bridge reads the first and writes both.
class EditorZoomState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<double>& zoom() const { return m_zoom; }
    void setZoom(std::optional<double> zoom);
    double actualScale() const { return m_actualScale; }
    void setActualScale(double scale);

Q_SIGNALS:
    void zoomChanged();
    void actualScaleChanged();

private:
    std::optional<double> m_zoom;
    double m_actualScale = 1;
};

} // namespace vesk
