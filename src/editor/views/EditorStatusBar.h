#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QProgressBar;
class QToolButton;

namespace vesk {

class EditorDocument;
class EditorViewState;
class PlainLabel;
class PullDownButton;

// The editor's bottom row: a busy indicator with Cancel while a pixel operation runs, the document's status
// sentence, the Snap switch, and the zoom controls (out, the zoom menu with the shown figure, in, Fit). The
// zoom controls write the requested zoom; they step from the zoom the canvas really shows.
class EditorStatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr double zoomStep = 1.25;
    static constexpr double smallestZoom = 0.05;
    static constexpr double largestZoom = 4.0;
    // The menu's zoom presets, in per cent.
    static const QList<int>& zoomPresets();

    // The zoom one step further in or out from the shown one, or none when the shown zoom is already at or
    // past that end: a step never goes the other way, also when fitting shows a zoom beyond the ends.
    static std::optional<double> zoomedIn(double actualScale);
    static std::optional<double> zoomedOut(double actualScale);
    // "Fit · 87%" while fitting, else "150%": the shown zoom in whole per cent, cut toward zero.
    static QString zoomLabel(const std::optional<double>& zoom, double actualScale);

    // `doc` and `state` outlive the bar.
    EditorStatusBar(EditorDocument& doc, EditorViewState& state, QWidget* parent = nullptr);

    QProgressBar* spinner() const { return spinner_; }
    QToolButton* cancelButton() const { return cancel_; }
    PlainLabel* infoLabel() const { return info_; }
    QToolButton* snapButton() const { return snap_; }
    QToolButton* zoomOutButton() const { return zoomOut_; }
    PullDownButton* zoomMenu() const { return zoomMenu_; }
    QToolButton* zoomInButton() const { return zoomIn_; }
    QToolButton* fitButton() const { return fit_; }

    void zoomIn();
    void zoomOut();
    void fit();
    void choosePreset(int percent);

    void refresh();

private:
    EditorDocument& doc_;
    EditorViewState& state_;
    QProgressBar* spinner_;
    QToolButton* cancel_;
    PlainLabel* info_;
    QToolButton* snap_;
    QToolButton* zoomOut_;
    PullDownButton* zoomMenu_;
    QToolButton* zoomIn_;
    QToolButton* fit_;
};

} // namespace vesk
