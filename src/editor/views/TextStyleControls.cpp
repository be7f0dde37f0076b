/*
 * Shows the "Style" button and runs the popover that it opens and closes. A press builds a fresh
 * popover with a TextStylePanel inside, and a second press, the popover's own closing, pixel
 * processing or hiding the row brings everything back to closed. showing_ and the button's
 * selected look change together in setShowing, while QPointers track the popover and panel, which
 * are deleted later than they close.
 */
#include "editor/views/TextStyleControls.h"

#include "editor/canvas/EditorFocus.h"
#include "editor/document/EditorDocument.h"
#include "editor/views/TextStylePanel.h"
#include "ui/HoverPlate.h"
#include "ui/MarkupButtonStyle.h"
#include "ui/Popover.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

TextStyleControls::TextStyleControls(EditorDocument& doc, QWidget* parent)
    : QWidget(parent)
    , doc_(doc)
    , button_(new QToolButton)
{
    setObjectName(QStringLiteral("textStyleControls"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* plate = new HoverPlate(this);
    auto* plateRow = new QHBoxLayout(plate);
    plateRow->setContentsMargins(0, 0, 0, 0);
    // The button was made without a parent because the plate that holds it exists only from here
    // on.
    button_->setParent(plate);
    button_->setObjectName(QStringLiteral("textStyleButton"));
    button_->setText(QStringLiteral("Style"));
    Symbols::apply(button_, QStringLiteral("textformat"));
    QFont font = button_->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    button_->setFont(font);
    button_->setFocusPolicy(Qt::TabFocus);
    button_->setToolTip(QStringLiteral("Text presets, font and alignment"));
    button_->setAccessibleName(QStringLiteral("Text style"));
    MarkupButtonStyle::apply(button_);
    // Measured last, since the font, the symbol and the style set above all bear on the size hint.
    button_->setFixedSize(button_->sizeHint().width() + 20, 28);
    connect(button_, &QToolButton::clicked, this, &TextStyleControls::press);
    plateRow->addWidget(button_);
    row->addWidget(plate);
    // While pixels are being processed the bar takes no input; the popover is a window of its own.
    connect(&doc_, &EditorDocument::processingPixelsChanged, this, [this] {
        if (doc_.processingPixels()) resetState();
    });
}

void TextStyleControls::press()
{
    EditorFocus::resign(this);
    if (showing_) {
        resetState();
        return;
    }
    auto* popover = new Popover(this);
    Theme::setScheme(popover, Theme::schemeOf(this));
    popover->setContentsMargins(0, 0, 0, 0);
    auto* content = new QVBoxLayout(popover);
    content->setContentsMargins(0, 0, 0, 0);
    panel_ = new TextStylePanel(doc_, popover);
    content->addWidget(panel_);
    // Deletion is deferred because the popover is still emitting this signal. The comparison keeps
    // the late closing of an older popover from marking a newer one as closed.
    connect(popover, &Popover::closed, this, [this, popover] {
        popover->deleteLater();
        if (popover_ == popover) setShowing(false);
    });
    // Recorded before the popover is shown, so that a close arriving at once is recognised as this
    // popover's.
    popover_ = popover;
    setShowing(true);
    popover->showBelow(button_);
}

void TextStyleControls::resetState()
{
    // Closing normally reaches setShowing through the closed signal; the direct call after it
    // covers the case where no popover exists.
    if (popover_) popover_->close();
    setShowing(false);
}

void TextStyleControls::setShowing(bool showing)
{
    showing_ = showing;
    MarkupButtonStyle::of(button_)->setSelected(showing);
}

void TextStyleControls::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Leaving the bar (another tool) closes the panel, as a control made afresh starts closed.
    if (!event->spontaneous()) resetState();
}

} // namespace vesk
