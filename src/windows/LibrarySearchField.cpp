/*
 * Keeps the text field and the model's search text equal, with the model as the source. Typing and
 * the clear button both write to the model, and its searchChanged signal leads to refresh, which
 * updates the field and the clear button. The widget paints its own rounded card behind the
 * frameless line edit.
 */
#include "windows/LibrarySearchField.h"

#include "library/AppModel.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace vesk {

LibrarySearchField::LibrarySearchField(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , glass_(new QLabel(this))
    , edit_(new QLineEdit(this))
    , clear_(new QToolButton(this))
{
    setObjectName(QStringLiteral("searchField"));
    QFont base = font();
    base.setPixelSize(12);
    setFont(base);
    setFixedSize(212, 32);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(11, 0, 11, 0);
    row->setSpacing(7);

    glass_->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(glass_);

    edit_->setObjectName(QStringLiteral("search"));
    edit_->setFrame(false);
    edit_->setPlaceholderText(tr("Search captures & text"));
    edit_->setAccessibleName(tr("Search captures and text"));
    // A transparent base lets the card drawn in paintEvent show through; the line edit would
    // otherwise fill its own rectangle over it.
    QPalette clearBase = edit_->palette();
    clearBase.setColor(QPalette::Base, Qt::transparent);
    edit_->setPalette(clearBase);
    // textEdited fires for the user's edits but not for setText, so the setText in refresh does
    // not write back to the model.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setSearch(text); });
    row->addWidget(edit_, 1);

    clear_->setObjectName(QStringLiteral("clearSearch"));
    clear_->setAutoRaise(true);
    // Without focus on click, the keyboard stays in the text field after clearing and the user can
    // type on.
    clear_->setFocusPolicy(Qt::NoFocus);
    clear_->setToolTip(tr("Clear search"));
    clear_->setAccessibleName(tr("Clear search"));
    clear_->setProperty("vesk.symbol", QStringLiteral("xmark.circle.fill"));
    clear_->setIconSize(QSize(14, 14));
    paintSymbols();
    // Only the model is cleared here; the field empties when searchChanged brings refresh.
    connect(clear_, &QToolButton::clicked, this, [this] { model_.setSearch(QString()); });
    row->addWidget(clear_);

    connect(&model_, &AppModel::searchChanged, this, &LibrarySearchField::refresh);
    refresh();
}

void LibrarySearchField::refresh()
{
    const QString search = model_.search();
    // Only a different text is set, so typing keeps its cursor.
    if (edit_->text() != search) edit_->setText(search);
    clear_->setVisible(!search.isEmpty());
}

void LibrarySearchField::paintSymbols()
{
    Symbols::apply(glass_, QStringLiteral("magnifyingglass"), 14);
    // The icon holds the colour it was drawn with, so a palette change needs a fresh one, which
    // changeEvent requests.
    clear_->setIcon(Symbols::pixmap(QStringLiteral("xmark.circle.fill"), 14, palette().color(QPalette::PlaceholderText),
                                    devicePixelRatioF()));
}

void LibrarySearchField::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) paintSymbols();
}

void LibrarySearchField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Theme::schemeOf(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, Theme::card(scheme));
    QPainterPath edge;
    // A stroke is centred on its path, so half of the 0.5 pen lies outside it. The inset of 0.25
    // keeps that half within the widget instead of being clipped, and the radius shrinks by the
    // same amount, 8 - 0.25 = 7.75, to stay parallel to the card's corner.
    edge.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 7.75, 7.75);
    painter.strokePath(edge, QPen(Theme::border(scheme), 0.5));
}

} // namespace vesk
