#pragma once

#include <QList>
#include <QRect>
#include <QRectF>
#include <QWidget>

namespace vesk {

class AppModel;

// The floating "Vesk · Recording" panel around the recording controls: kept above other windows, never
// taking the keyboard, without a close button. X11 grabs show it, so it stands beside what is recorded. A
// window manager's close (its button, Alt+F4) is refused: the recording it controls goes on, so the panel
// stays; the recorder takes it away with dismiss() when the recording ends.
class RecordingPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{480, 126};

    explicit RecordingPanel(AppModel& model);

    // Shows a new panel placed off `recorded` (Qt's desktop coordinates).
    static RecordingPanel* open(AppModel& model, const QRectF& recorded);

    // Where a panel of `size` goes: centred on a screen the recording leaves alone, else just below or above
    // the recorded place, else in the bottom right corner of the screen holding it. `screens` are the
    // screens' available areas, the first one the primary.
    static QRect placement(QSize size, const QRectF& recorded, const QList<QRect>& screens);

    // Hides the panel and deletes it later.
    void dismiss();

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace vesk
