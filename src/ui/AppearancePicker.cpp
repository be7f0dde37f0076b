/*
 * Shows the three appearances as a row of checkable cards and reports presses without changing the
 * selection itself. A press travels from the card's clicked() to selected(); the highlight moves
 * only when the owner answers with setSelection(), which refreshes the whole row. Each card lays
 * out a miniature, a title and a checkmark as child widgets and paints its own fill, outline and
 * focus ring.
 */
#include "ui/AppearancePicker.h"

#include "ui/AppearancePreview.h"
#include "ui/FocusRing.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vesk {

// One card: the miniature above its title and checkmark, framed and filled when chosen.
class AppearancePicker::Card : public QAbstractButton {
public:
    Card(AppAppearance appearance, QWidget* parent)
        : QAbstractButton(parent)
        , title(new QLabel(this))
        , checkmark(new QLabel(this))
    {
        const QString name = toText(appearance);
        // Capitalises the stored text for display: "system" becomes "System". The tooltip below
        // uses the lower-case form.
        const QString shown = name.left(1).toUpper() + name.mid(1);
        setCheckable(true);
        FocusRing::drawnByControl(this);
        setAccessibleName(shown + QStringLiteral(" appearance"));
        setToolTip(appearance == AppAppearance::system ? QStringLiteral("Match your computer’s appearance")
                                                       : QStringLiteral("Use ") + name + QStringLiteral(" appearance"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

        auto* layout = new QVBoxLayout(this);
        // The margin of 10 and the miniature's height of 56 appear again as plain numbers in
        // paintEvent(), so they have to change together.
        layout->setContentsMargins(10, 10, 10, 10);
        layout->setSpacing(10);
        auto* preview = new AppearancePreview(appearance, this);
        preview->setFixedHeight(56);
        layout->addWidget(preview);
        auto* caption = new QHBoxLayout;
        caption->setSpacing(6);
        caption->addStretch();
        title->setText(shown);
        caption->addWidget(title);
        checkmark->setPixmap(Symbols::pixmap(QStringLiteral("checkmark.circle.fill"), 11,
                                             Theme::accent(Theme::schemeOf(this)), devicePixelRatioF()));
        // The hidden checkmark still takes up its room, so the centred title does not shift
        // sideways when the card is chosen.
        QSizePolicy keepRoom = checkmark->sizePolicy();
        keepRoom.setRetainSizeWhenHidden(true);
        checkmark->setSizePolicy(keepRoom);
        caption->addWidget(checkmark);
        caption->addStretch();
        layout->addLayout(caption);
    }

    // Brings the checked state, title weight and checkmark into line in one call. It hides
    // QWidget::show(), so on a Card pointer show() needs the argument and does not open the
    // widget.
    void show(bool chosen)
    {
        setChecked(chosen);
        QFont font = title->font();
        font.setPixelSize(12);
        font.setWeight(chosen ? QFont::DemiBold : QFont::Normal);
        title->setFont(font);
        checkmark->setVisible(chosen);
        update();
    }

    QLabel* title;
    QLabel* checkmark;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = Theme::schemeOf(this);
        // A pen is centred on its path, so the outline is moved in by half its width to stay
        // inside the card. Chosen: 1.5 wide, inset 0.75, corner radius 9.25; otherwise 0.75 wide,
        // inset 0.375, radius 9.625.
        const qreal line = isChecked() ? 1.5 : 0.75;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        if (isChecked()) {
            QColor fill = Theme::accent(scheme);
            fill.setAlphaF(0.055f);
            painter.fillPath(shape, fill);
        }
        QPainterPath outline;
        const qreal inset = line / 2;
        outline.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 10 - inset, 10 - inset);
        painter.strokePath(outline, QPen(isChecked() ? Theme::accent(scheme) : Theme::border(scheme), line));

        // The miniature's frame: rounded 6, a faint black line inside its edge.
        const QRectF preview(10, 10, width() - 20, 56);
        QPainterPath frame;
        frame.addRoundedRect(preview.adjusted(0.25, 0.25, -0.25, -0.25), 6, 6);
        painter.strokePath(frame, QPen(QColor(0, 0, 0, 20), 0.5));
        // Inside the chosen card's accent outline, which would hide a ring drawn over it.
        if (FocusRing::shown(this)) FocusRing::paint(&painter, this, QRectF(rect()).adjusted(2, 2, -2, -2), 8);
    }
    // The whole card answers, not only its label.
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }
};

AppearancePicker::AppearancePicker(AppAppearance selection, QWidget* parent)
    : QWidget(parent)
    , selection_(selection)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(14);
    for (const AppAppearance appearance : allAppAppearances) {
        auto* card = new Card(appearance, this);
        // A press writes the card's value; the highlight moves when the bound value comes back.
        connect(card, &QAbstractButton::clicked, this, [this, card, appearance] {
            // A checkable button has already flipped its state when clicked() arrives. This puts
            // it back: pressing Light while System is selected unchecks Light again, and pressing
            // System keeps it checked.
            card->setChecked(selection_ == appearance);
            Q_EMIT selected(appearance);
        });
        row->addWidget(card);
        // The map only looks cards up; the picker owns them as their Qt parent.
        cards_[appearance] = card;
    }
    // Runs after the loop because it visits the finished map; it gives the cards their first font,
    // checkmark and highlight.
    setSelection(selection);
}

void AppearancePicker::setSelection(AppAppearance selection)
{
    selection_ = selection;
    // The cards share no exclusive button group, so each one is told its state here, which also
    // clears the previous choice.
    for (const auto& [appearance, card] : cards_) card->show(appearance == selection);
}

QAbstractButton* AppearancePicker::card(AppAppearance appearance) const
{
    // Each value in allAppAppearances got a card in the constructor; at() throws std::out_of_range
    // for any other value.
    return cards_.at(appearance);
}

QLabel* AppearancePicker::cardTitle(AppAppearance appearance) const
{
    return cards_.at(appearance)->title;
}

QLabel* AppearancePicker::cardCheckmark(AppAppearance appearance) const
{
    return cards_.at(appearance)->checkmark;
}

} // namespace vesk
