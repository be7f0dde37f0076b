/*
 * Lays out and tints the labels that make up a markup button: a symbol over a title on the bar, or
 * a single row inside a popover. The constructor builds just the labels the chosen face uses, so
 * the optional ones stay null and the setters test for them first. The mouse passes through the
 * labels to the button. Changes to the symbol, chevron, selection, enabled state or palette all
 * end in one retint, which redraws the pixmaps and recolours the text from the button's current
 * state.
 */
#include "editor/views/MarkupFaceButton.h"

#include "ui/MarkupButtonStyle.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vesk {

namespace {

constexpr int faceBarSymbolSize = 17;
constexpr int faceChevronSize = 7;
constexpr int faceRowSymbolSize = 14;

QLabel* markupFaceLabel(QWidget* parent, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

// Only the label's own palette is changed, so tinting does not raise a palette change on the
// button, whose changeEvent would call retint again.
void tintFaceLabel(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

MarkupFaceButton::MarkupFaceButton(Face face, const QString& title, const QString& symbol, QWidget* parent)
    : QToolButton(parent)
    , face_(face)
    , symbol_(symbol)
{
    MarkupButtonStyle::apply(this);
    setCheckable(true);
    // Reached by Tab; clicks leave the keyboard focus where it is, so the canvas keeps its tool keys.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    setProperty("vesk.symbol", symbol);

    icon_ = markupFaceLabel(this, faceBarSymbolSize);
    icon_->setAlignment(Qt::AlignCenter);
    if (face == Face::bar) {
        title_ = markupFaceLabel(this, 10, QFont::Medium);
        title_->setAlignment(Qt::AlignCenter);
        chevron_ = markupFaceLabel(this, faceChevronSize);
        chevron_->setFixedSize(faceChevronSize, faceChevronSize);
        // A hidden widget takes no room in the layout, so without a chevron the symbol stays
        // centred between the two stretches.
        chevron_->hide();
        auto* symbolRow = new QHBoxLayout;
        symbolRow->setSpacing(3);
        symbolRow->setContentsMargins(0, 0, 0, 0);
        icon_->setFixedSize(faceBarSymbolSize + 3, 20);
        symbolRow->addStretch(1);
        symbolRow->addWidget(icon_);
        symbolRow->addWidget(chevron_);
        symbolRow->addStretch(1);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(5, 4, 5, 4);
        column->setSpacing(5);
        column->addLayout(symbolRow);
        column->addWidget(title_);
        // Of the 48 pixels, 8 go to the margins, 20 to the symbol and 5 to the spacing, which
        // leaves 15 for the title.
        setFixedHeight(48);
        setMinimumWidth(43 + 10);
    } else {
        title_ = markupFaceLabel(this, 12);
        icon_->setFixedWidth(20);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 0, 10, 0);
        row->setSpacing(12);
        row->addWidget(icon_);
        row->addWidget(title_);
        row->addStretch(1);
        if (face == Face::toolRow) {
            key_ = markupFaceLabel(this, 10);
            row->addWidget(key_);
            checkmark_ = markupFaceLabel(this, faceRowSymbolSize);
            checkmark_->setProperty("vesk.symbol", QStringLiteral("checkmark"));
            checkmark_->hide();
            row->addWidget(checkmark_);
        }
        setFixedHeight(face == Face::toolRow ? 34 : 33);
        // A row spans its popover.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    title_->setText(title);
    // Must come last: retint uses title_, which has no value until one of the branches above has
    // run.
    retint();
}

QString MarkupFaceButton::title() const
{
    return title_->text();
}

void MarkupFaceButton::setSymbol(const QString& symbol)
{
    if (symbol == symbol_) return;
    symbol_ = symbol;
    setProperty("vesk.symbol", symbol);
    retint();
}

void MarkupFaceButton::setDisclosure(bool shown)
{
    if (!chevron_) return;
    // Visibility is set first because retint skips the pixmap of a hidden chevron.
    chevron_->setVisible(shown);
    // An invalid QVariant removes the dynamic property.
    chevron_->setProperty("vesk.symbol", shown ? QVariant(QStringLiteral("chevron.down")) : QVariant());
    retint();
}

void MarkupFaceButton::setKey(const QString& key)
{
    if (key_) key_->setText(key);
}

QString MarkupFaceButton::key() const
{
    return key_ ? key_->text() : QString();
}

void MarkupFaceButton::setSelected(bool selected)
{
    if (selected == isChecked()) return;
    setChecked(selected);
    if (auto* style = MarkupButtonStyle::of(this)) style->setSelected(selected);
    if (checkmark_) checkmark_->setVisible(selected);
    retint();
}

bool MarkupFaceButton::checkmarkShown() const
{
    // isHidden tells whether the checkmark itself was hidden; isVisible would also be false while
    // the popover is closed.
    return checkmark_ && !checkmark_->isHidden();
}

QSize MarkupFaceButton::sizeHint() const
{
    // This class sets no text or icon on the button itself, so the size comes from the layout of
    // labels. The last step clamps it: on the bar, minimum and maximum height are both 48, so the
    // height is 48 whatever the layout asks for.
    QSize size = layout()->sizeHint();
    if (face_ == Face::bar) size.setWidth(std::max(size.width(), 43 + 10));
    return size.expandedTo(minimumSize()).boundedTo(maximumSize());
}

QSize MarkupFaceButton::minimumSizeHint() const
{
    return sizeHint();
}

void MarkupFaceButton::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) retint();
}

void MarkupFaceButton::retint()
{
    // The face takes the colour the markup look gives a label, dimmed like its ground when disabled.
    const ColorScheme scheme = Theme::schemeOf(this);
    // Read from the active group whatever the button's state, so the palette's disabled colour is
    // not dimmed a second time by the opacity.
    const QColor primary = palette().color(QPalette::Active, QPalette::WindowText);
    const qreal opacity = MarkupButtonStyle::opacity(isEnabled());
    QColor colour = MarkupButtonStyle::foreground(isChecked(), scheme, primary);
    colour.setAlphaF(colour.alphaF() * opacity);
    const qreal ratio = devicePixelRatioF();
    const int symbolSize = face_ == Face::bar ? faceBarSymbolSize : faceRowSymbolSize;
    icon_->setPixmap(Symbols::pixmap(symbol_, symbolSize, colour, ratio));
    tintFaceLabel(title_, colour);
    if (chevron_ && !chevron_->isHidden()) chevron_->setPixmap(Symbols::pixmap(QStringLiteral("chevron.down"), faceChevronSize, colour, ratio));
    if (key_) tintFaceLabel(key_, Theme::withAlpha(primary, 0.45 * opacity));
    if (checkmark_) {
        QColor accent = Theme::accent(scheme);
        accent.setAlphaF(accent.alphaF() * opacity);
        checkmark_->setPixmap(Symbols::pixmap(QStringLiteral("checkmark"), faceRowSymbolSize, accent, ratio));
    }
}

} // namespace vesk
