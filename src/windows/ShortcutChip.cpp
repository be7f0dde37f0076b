/*
 * Shows an action's title beside its shortcut keys on a rounded plate. Two child labels hold the
 * texts, so the getters and setKeys go straight to them, and paintEvent draws the plate behind.
 */
#include "windows/ShortcutChip.h"

#include "ui/Theme.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace vesk {

ShortcutChip::ShortcutChip(const QString& title, QWidget* parent)
    : QWidget(parent)
    , title_(new QLabel(title, this))
    , keys_(new QLabel(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(7, 4, 7, 4);
    row->setSpacing(8);
    QFont caption = font();
    caption.setPixelSize(11);
    // Plain text keeps QLabel from reading a title or key such as "<" as markup.
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(caption);
    title_->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(title_);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    keys_->setTextFormat(Qt::PlainText);
    keys_->setFont(mono);
    row->addWidget(keys_);
}

QString ShortcutChip::title() const
{
    return title_->text();
}

QString ShortcutChip::keys() const
{
    return keys_->text();
}

void ShortcutChip::setKeys(const QString& keys)
{
    keys_->setText(keys);
}

void ShortcutChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 4, 4);
    // The colour is looked up at each paint, so the next repaint follows a changed scheme.
    painter.fillPath(plate, Theme::hover(Theme::schemeOf(this)));
}

} // namespace vesk
