#pragma once

#include "library/QuickAccessCorner.h"

#include <QList>
#include <QRect>
#include <QRectF>
#include <QWidget>

#include <optional>

namespace vesk {

class AppModel;
class RecordingControls;

// The floating "Vesk · Recording" panel around the recording controls: kept above other windows, never
// taking the keyboard, without a close button. X11 grabs show it, so it stands beside what is recorded. A
// window manager's close (its button, Alt+F4) is refused: the recording it controls goes on, so the panel
// stays; the recorder hides it when the recording ends. A state sentence that wraps makes the panel taller:
// placed again off what is recorded, or, once the user moved it, kept on its screen. One panel serves every
// recording, made ready ahead, so that a press only places and shows it.
class RecordingPanel : public QWidget {
    Q_OBJECT
public:
    // The size with a one-line state sentence.
    static constexpr QSize contentSize{480, 126};

    explicit RecordingPanel(AppModel& model);

    // Does ahead, hidden, what its first showing would do on the main thread: the style, the layout, the
    // window and a first drawing of the content.
    void prepare();
    // Shows the panel placed off `recorded` (Qt's desktop coordinates).
    void showBeside(const QRectF& recorded);

    // Where a panel of `size` goes: centred on a screen the recording leaves alone, else just below or above
    // the recorded place, else in a bottom corner of the screen holding it: the one the recent-captures panel
    // (in `quickAccess`) leaves free, so that the last take's panel, shown as the next take starts, covers
    // no control. `screens` are the screens' available areas, the first one the primary.
    static QRect placement(QSize size, const QRectF& recorded, const QList<QRect>& screens,
                           QuickAccessCorner quickAccess);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The height the content needs at the panel's width, never less than contentSize's.
    int contentHeight() const;
    // Takes the height the content needs.
    void fitContent();
    // The screens' available areas, the primary first.
    static QList<QRect> screenAreas();

    AppModel& model_;
    RecordingControls* controls_;
    std::optional<QRectF> recorded_;
    // Where showBeside() or a later fit placed it.
    std::optional<QRect> placed_;
    bool prepared_ = false;
};

} // namespace vesk
