#pragma once

#include "editor/document/Ink.h"
#include "editor/tools/ComparisonSnapshot.h"
#include "ui/ColorScheme.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace vesk {

class EditorZoomState;

// The state one editor's views share, none of it saved: the zoom (kept by the canvas bridge's zoom state),
// the inspector column and its page, the resize field's text, the snapshot of an open before/after GIF sheet,
// the open tool menu and More popover. Each writer goes through a setter; every setter that changes a value
// emits `changed()` once.
class EditorViewState : public QObject {
    Q_OBJECT
public:
    // One colour of the palette. The system colours differ between the looks; Mint, White and Black do not.
    struct PaletteColor {
        QString name;
        Ink light;
        Ink dark;

        const Ink& ink(ColorScheme scheme) const { return scheme == ColorScheme::dark ? dark : light; }
    };

    // `zoomState` holds the requested and shown zoom and must outlive this state.
    explicit EditorViewState(EditorZoomState& zoomState, QObject* parent = nullptr);

    EditorZoomState& zoom() const { return m_zoom; }

    bool showInspector() const { return m_showInspector; }
    void setShowInspector(bool show);
    bool showDetails() const { return m_showDetails; }
    void setShowDetails(bool show);
    const QString& resizeWidth() const { return m_resizeWidth; }
    void setResizeWidth(const QString& text);
    // While it holds a snapshot, the before/after GIF sheet is shown for it.
    const std::optional<ComparisonSnapshot>& comparison() const { return m_comparison; }
    void setComparison(std::optional<ComparisonSnapshot> snapshot);
    // The title of the tool menu whose popover is open.
    const std::optional<QString>& toolPopover() const { return m_toolPopover; }
    void setToolPopover(std::optional<QString> title);
    bool moreTools() const { return m_moreTools; }
    void setMoreTools(bool open);

    // Red, Orange, Yellow, Mint, Blue, Purple, White, Black, in the order the swatches are drawn.
    static const QList<PaletteColor>& palette();

Q_SIGNALS:
    void changed();

private:
    EditorZoomState& m_zoom;
    bool m_showInspector = false;
    bool m_showDetails = false;
    QString m_resizeWidth;
    std::optional<ComparisonSnapshot> m_comparison;
    std::optional<QString> m_toolPopover;
    bool m_moreTools = false;
};

} // namespace vesk
