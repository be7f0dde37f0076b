/*
 * Centres a symbol, a title and a description between two equal stretches. The symbol is a pixmap
 * with its colour baked in, so it cannot follow a palette change as the label texts do; the widget
 * keeps the symbol's name and renders it again when the palette changes.
 */
#include "ui/ContentPlaceholder.h"

#include "ui/PlainLabel.h"
#include "ui/Symbols.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace vesk {

namespace {
constexpr int placeholderSymbolSize = 44;
}

ContentPlaceholder::ContentPlaceholder(QWidget* parent)
    : QWidget(parent)
    , symbolLabel_(new QLabel(this))
    , title_(new PlainLabel({}, this))
    , description_(new PlainLabel({}, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addStretch(1);
    symbolLabel_->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbolLabel_);
    layout->addSpacing(4);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(17);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    title_->setAlignment(Qt::AlignCenter);
    layout->addWidget(title_);
    QFont descriptionFont = description_->font();
    descriptionFont.setPixelSize(13);
    description_->setFont(descriptionFont);
    description_->setAlignment(Qt::AlignCenter);
    // A palette role, not a fixed colour, so the text follows the palette without further code.
    description_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(description_);
    layout->addStretch(1);
}

void ContentPlaceholder::setContent(const QString& symbol, const QString& title, const QString& description)
{
    symbol_ = symbol;
    symbolLabel_->setProperty("vesk.symbol", symbol);
    // Reads symbol_, so it must come after the assignment above.
    paintSymbol();
    title_->setText(title);
    description_->setText(description);
}

void ContentPlaceholder::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) paintSymbol();
}

void ContentPlaceholder::paintSymbol()
{
    // Clearing the label keeps the pixmap of earlier content from staying on show.
    if (symbol_.isEmpty()) {
        symbolLabel_->clear();
        return;
    }
    // Colour and pixel ratio are read anew on each call, so a repaint picks up their current
    // values.
    symbolLabel_->setPixmap(Symbols::pixmap(symbol_, placeholderSymbolSize, palette().color(QPalette::PlaceholderText),
                                            devicePixelRatioF()));
}

} // namespace vesk
