/*
 * Shows what the storage limit means and, above that, a warning when space runs short. The warning
 * is a child widget of its own, so setUsage can hide its symbol, title and advice together while
 * the general sentence stays. The threshold sits in a static method that needs no widget. The
 * symbol is a rendered pixmap and is drawn again when the palette changes.
 */
#include "sharing/CloudStorageNotice.h"

#include "sharing/CloudCaption.h"
#include "ui/Symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vesk {
namespace {

const QColor warningOrange(0xFF, 0x95, 0x00);

} // namespace

CloudStorageNotice::CloudStorageNotice(QWidget* parent)
    : QWidget(parent)
    , warning_(new QWidget(this))
    , symbol_(new QLabel(warning_))
    , title_(new QLabel(warning_))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(7);

    auto* warningColumn = new QVBoxLayout(warning_);
    warningColumn->setContentsMargins(0, 0, 0, 0);
    warningColumn->setSpacing(7);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    symbol_->setProperty("vesk.symbol", QStringLiteral("externaldrive.badge.exclamationmark"));
    titleRow->addWidget(symbol_);
    title_->setTextFormat(Qt::PlainText);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(12);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    titleRow->addWidget(title_, 1);
    warningColumn->addLayout(titleRow);
    warningColumn->addWidget(cloudCaption(QStringLiteral("Delete shared captures below to free space. This storage limit does not "
                                                          "affect your existing links or the originals on your computer."),
                                           warning_));
    column->addWidget(warning_);
    column->addWidget(cloudCaption(QStringLiteral("Files that exceed your remaining space won’t upload. Storage doesn’t reset each "
                                                   "month. No automatic overage charges."),
                                    this));
    paintSymbol();
    // With 0 of 1 used the warning starts hidden, until real figures arrive.
    setUsage(0, 1);
}

bool CloudStorageNotice::warns(std::int64_t usedBytes, std::int64_t quotaBytes)
{
    // The limit itself counts: with a quota of 100, 89 does not warn and 90 does. A zero quota
    // warns even when nothing is used.
    return double(quotaBytes) * 0.9 <= double(usedBytes);
}

void CloudStorageNotice::setUsage(std::int64_t usedBytes, std::int64_t quotaBytes)
{
    const bool warning = warns(usedBytes, quotaBytes);
    warning_->setVisible(warning);
    // With a quota of 1000, 950 used reads as almost full, and 1000 or more as full. The title is
    // emptied when there is no warning.
    title_->setText(!warning ? QString()
                    : usedBytes < quotaBytes ? QStringLiteral("Cloud storage is almost full")
                                             : QStringLiteral("Cloud storage is full"));
}

void CloudStorageNotice::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) paintSymbol();
}

void CloudStorageNotice::paintSymbol()
{
    // The device pixel ratio is passed so that the 14-pixel symbol stays sharp on scaled screens.
    symbol_->setPixmap(Symbols::pixmap(QStringLiteral("externaldrive.badge.exclamationmark"), 14, warningOrange, devicePixelRatioF()));
}

} // namespace vesk
