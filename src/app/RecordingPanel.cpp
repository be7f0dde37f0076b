#include "app/RecordingPanel.h"

#include "app/RecordingControls.h"
#include "library/AppModel.h"
#include "platform/screen/FloatingWindow.h"
#include "ui/AppInterface.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace vesk {

namespace {

constexpr int margin = 24;

} // namespace

RecordingPanel::RecordingPanel(AppModel& model)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowDoesNotAcceptFocus)
{
    setWindowTitle(QStringLiteral("Vesk · Recording"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new RecordingControls(model, this));
    setFixedSize(contentSize);
}

RecordingPanel* RecordingPanel::open(AppModel& model, const QRectF& recorded)
{
    auto* panel = new RecordingPanel(model);
    AppInterface::shared().apply(panel);
    QList<QRect> screens;
    for (QScreen* screen : QGuiApplication::screens()) screens.append(screen->availableGeometry());
    panel->setGeometry(placement(contentSize, recorded, screens));
    panel->show();
    FloatingWindow::showOnAllDesktops(panel->windowHandle());
    panel->raise();
    return panel;
}

void RecordingPanel::dismiss()
{
    hide();
    deleteLater();
}

void RecordingPanel::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

QRect RecordingPanel::placement(QSize size, const QRectF& recorded, const QList<QRect>& screens)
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
    return QRect(holding.right() + 1 - margin - size.width(), holding.bottom() + 1 - margin - size.height(),
                 size.width(), size.height());
}

} // namespace vesk
