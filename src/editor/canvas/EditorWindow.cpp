#include "editor/canvas/EditorWindow.h"

#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QStatusBar>

namespace vesk {

EditorWindow::EditorWindow(CaptureItem item, QImage image, bool show)
    : item_(std::move(item))
    , image_(std::move(image))
{
    setWindowTitle(item_.title);

    auto* picture = new QLabel;
    picture->setPixmap(QPixmap::fromImage(image_));
    auto* scroll = new QScrollArea(this);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setWidget(picture);
    setCentralWidget(scroll);

    auto* subtitleLabel = new QLabel(subtitle());
    subtitleLabel->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(subtitleLabel);

    centre(QSize(1180, 800));
    if (show) bringToFront();
}

QString EditorWindow::subtitle() const
{
    return QStringLiteral("Vesk · %1 × %2").arg(image_.width()).arg(image_.height());
}

} // namespace vesk
