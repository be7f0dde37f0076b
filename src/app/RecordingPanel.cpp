#include "app/RecordingPanel.h"

#include "app/RecordingControls.h"
#include "library/AppModel.h"
#include "platform/screen/FloatingWindow.h"
#include "platform/screen/WindowLayers.h"
#include "ui/AppInterface.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace vesk {

namespace {

constexpr int margin = 24;

} // namespace

RecordingPanel::RecordingPanel(AppModel& model)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowDoesNotAcceptFocus)
    , model_(model)
{
    setWindowTitle(QStringLiteral("Vesk · Recording"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    controls_ = new RecordingControls(model, this);
    layout->addWidget(controls_);
    controls_->installEventFilter(this);
    setFixedSize(contentSize.width(), contentHeight());
}

void RecordingPanel::prepare()
{
    if (std::exchange(prepared_, true)) return;
    AppInterface::shared().apply(this);
    ensurePolished();
    if (QLayout* content = layout()) content->activate();
    create();
    // Sets what the window manager reads at the first map, and opens the connection that says it.
    FloatingWindow::showOnAllDesktops(windowHandle());
    WindowLayers::shared().prepare();
    // Fonts, glyphs and symbols are loaded by a drawing nobody sees.
    QImage drawn(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(devicePixelRatioF());
    render(&drawn);
}

void RecordingPanel::showBeside(const QRectF& recorded)
{
    prepare();
    recorded_ = recorded;
    placed_ = placement(size(), recorded, screenAreas(), model_.quickAccessCorner());
    setGeometry(*placed_);
    show();
    FloatingWindow::showOnAllDesktops(windowHandle());
    raise();
}

int RecordingPanel::contentHeight() const
{
    return std::max(contentSize.height(), controls_->heightForWidth(contentSize.width()));
}

bool RecordingPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A new state sentence asks the controls for a new layout: the panel takes its height first.
    if (watched == controls_ && event->type() == QEvent::LayoutRequest) fitContent();
    return QWidget::eventFilter(watched, event);
}

void RecordingPanel::fitContent()
{
    const QSize size(contentSize.width(), contentHeight());
    if (size == this->size()) return;
    QRect frame(geometry().topLeft(), size);
    if (recorded_ && placed_ && geometry() == *placed_) {
        // Where it was placed, it is placed again at its new size, still off what is recorded.
        frame = placement(size, *recorded_, screenAreas(), model_.quickAccessCorner());
        placed_ = frame;
    } else if (const QScreen* screen = this->screen(); screen && isVisible()) {
        // Moved by the user: it grows where it is, its title bar and borders within its screen.
        const QRect outer = frameGeometry();
        const QMargins borders(geometry().left() - outer.left(), geometry().top() - outer.top(),
                               outer.right() - geometry().right(), outer.bottom() - geometry().bottom());
        const QRect area = screen->availableGeometry().marginsRemoved(borders);
        if (frame.bottom() > area.bottom()) frame.moveBottom(area.bottom());
        if (frame.top() < area.top()) frame.moveTop(area.top());
    }
    setFixedSize(size);
    setGeometry(frame);
}

QList<QRect> RecordingPanel::screenAreas()
{
    QList<QRect> areas;
    for (QScreen* screen : QGuiApplication::screens()) areas.append(screen->availableGeometry());
    return areas;
}

void RecordingPanel::closeEvent(QCloseEvent* event)
{
    // The window manager's close is refused: the recorder closes the controls. Qt's quit closes them too once
    // the recording has ended, and a refusal would stop that quit.
    if (event->spontaneous()) event->ignore();
    else event->accept();
}

QRect RecordingPanel::placement(QSize size, const QRectF& recorded, const QList<QRect>& screens,
                                QuickAccessCorner quickAccess)
{
    const auto centredIn = [size](const QRect& area) {
        QRect rect(QPoint(), size);
        rect.moveCenter(area.center());
        return rect;
    };
    const auto clear = [&](const QRect& rect) { return !QRectF(rect).intersects(recorded); };
    for (const QRect& screen : screens) {
        if (!QRectF(screen).intersects(recorded)) return centredIn(screen);
    }
    const QRect holding = [&] {
        for (const QRect& screen : screens) {
            if (screen.contains(recorded.center().toPoint())) return screen;
        }
        return screens.isEmpty() ? QRect(QPoint(), size) : screens.first();
    }();
    const int x = std::clamp(int(recorded.center().x()) - size.width() / 2, holding.left(),
                             std::max(holding.left(), holding.right() + 1 - size.width()));
    const QRect below(QPoint(x, int(std::ceil(recorded.bottom())) + margin), size);
    const QRect above(QPoint(x, int(std::floor(recorded.top())) - margin - size.height()), size);
    for (const QRect& rect : {below, above}) {
        if (holding.contains(rect) && clear(rect)) return rect;
    }
    const int left = quickAccess == QuickAccessCorner::bottomRight ? holding.left() + margin
                                                                    : holding.right() + 1 - margin - size.width();
    return QRect(left, holding.bottom() + 1 - margin - size.height(), size.width(), size.height());
}

} // namespace vesk
