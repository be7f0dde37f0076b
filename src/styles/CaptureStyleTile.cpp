#include "styles/CaptureStyleTile.h"

#include "styles/CaptureStylePreview.h"
#include "ui/PlainLabel.h"
#include "ui/PlainText.h"
#include "ui/Theme.h"

#include <QVBoxLayout>

namespace vesk {

CaptureStyleTile::CaptureStyleTile(const SavedCaptureStyle& style, CaptureStyles& styles, QWidget* parent)
    : QAbstractButton(parent)
    , preview_(new CaptureStylePreview(style, styles, this))
    , name_(new PlainLabel(style.name, this))
{
    setFocusPolicy(Qt::TabFocus);
    setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    preview_->setFixedHeight(64);
    layout->addWidget(preview_);
    QFont font = name_->font();
    font.setPixelSize(10);
    name_->setFont(font);
    QPalette secondary = name_->palette();
    secondary.setColor(QPalette::WindowText, Theme::withAlpha(secondary.color(QPalette::WindowText), 0.6));
    name_->setPalette(secondary);
    name_->setForegroundRole(QPalette::WindowText); // not the button text colour of the tile
    name_->setAlignment(Qt::AlignHCenter);
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    name_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(name_);
    describeStyle();
}

const SavedCaptureStyle& CaptureStyleTile::savedStyle() const
{
    return preview_->savedStyle();
}

void CaptureStyleTile::setSavedStyle(const SavedCaptureStyle& style)
{
    preview_->setSavedStyle(style);
    describeStyle();
}

void CaptureStyleTile::describeStyle()
{
    const QString& name = savedStyle().name;
    name_->setText(name); // one line, cut off with an ellipsis when the cell is narrower
    setToolTip(PlainText::toolTip(QStringLiteral("Apply %1").arg(name)));
    setAccessibleName(QStringLiteral("Apply style %1").arg(name));
}

QSize CaptureStyleTile::sizeHint() const
{
    return {80, 64 + 6 + name_->sizeHint().height()};
}

void CaptureStyleTile::paintEvent(QPaintEvent*)
{
    // No chrome: the preview and the name are the whole button.
}

bool CaptureStyleTile::hitButton(const QPoint& position) const
{
    return rect().contains(position); // the gap between picture and name takes clicks too
}

} // namespace vesk
