/*
 * Lays out the widget shown while a scrolling capture runs and keeps it in step with the
 * ScrollingCapture it refers to. Button clicks, and the Escape and Return keys routed through the
 * same buttons, call operations on that model. The model answers with its changed signal, and
 * refresh then rereads the state it shows. No click handler touches the labels or buttons
 * directly, so what is visible follows the model. The model is held by reference and must outlive
 * the widget.
 */
#include "capture/scrolling/ScrollingControls.h"

#include "capture/scrolling/ScrollingCapture.h"
#include "ui/Divider.h"
#include "ui/PlainText.h"
#include "ui/Symbols.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/VeskButtonStyle.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Starts from the system's fixed-width font, whose digits are equally wide, so the size text does
// not jitter as its numbers change.
QFont monospaced(int pixels, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}


} // namespace

ScrollingControls::ScrollingControls(ScrollingCapture& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("scrollingControls"));
    // The width is the same 480 that ScrollingCapture::panelFrame places on screen; change the two
    // together.
    setFixedWidth(480);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    symbol_ = new QLabel(this);
    title_ = TextLabel::make({}, 13, QFont::DemiBold, this);
    size_ = new QLabel(this);
    size_->setFont(monospaced(11, QFont::Medium));
    size_->setForegroundRole(QPalette::PlaceholderText);
    header->addWidget(symbol_);
    header->addWidget(title_);
    header->addSpacing(12);
    header->addStretch(1);
    header->addWidget(size_);
    layout->addLayout(header);

    // Error sentences can be long: the line wraps and never cuts them short.
    status_ = TextLabel::make({}, 12, QFont::Normal, this);
    status_->setObjectName(QStringLiteral("scrollingStatus"));
    status_->setWordWrap(true);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room is kept for short sentences too, so the buttons below do not jump when the text goes
    // from one line to two.
    status_->setMinimumHeight(44);
    status_->setForegroundRole(QPalette::PlaceholderText);
    status_->setAccessibleName(QStringLiteral("Scrolling capture status"));
    layout->addWidget(status_);

    layout->addWidget(Divider::make(Qt::Horizontal, this));

    // The buttons share a parent widget so that refresh can disable the whole row with one call,
    // and keyPressEvent can test that same state.
    buttons_ = new QWidget(this);
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    tryAutoScroll_ = VeskButtonStyle::button(QStringLiteral("Try auto-scroll"), VeskButtonStyle::Kind::secondary, buttons_);
    retry_ = VeskButtonStyle::button(QStringLiteral("Retry capture"), VeskButtonStyle::Kind::secondary, buttons_);
    pause_ = VeskButtonStyle::button(QStringLiteral("Pause"), VeskButtonStyle::Kind::secondary, buttons_);
    Symbols::apply(pause_, QStringLiteral("pause.fill"));
    autoScroll_ = VeskButtonStyle::button(QStringLiteral("Auto-scroll"), VeskButtonStyle::Kind::secondary, buttons_);
    Symbols::apply(autoScroll_, QStringLiteral("play.fill"));
    cancel_ = VeskButtonStyle::button(QStringLiteral("Cancel"), VeskButtonStyle::Kind::quiet, buttons_);
    done_ = VeskButtonStyle::button(QStringLiteral("Done"), VeskButtonStyle::Kind::primary, buttons_);
    // These four share the left side; refresh leaves exactly one of them visible.
    for (QPushButton* button : {tryAutoScroll_, retry_, pause_, autoScroll_}) row->addWidget(button);
    row->addSpacing(8);
    row->addStretch(1);
    row->addWidget(cancel_);
    row->addWidget(done_);
    layout->addWidget(buttons_);
    layout->addStretch(1);

    connect(tryAutoScroll_, &QPushButton::clicked, &model_, &ScrollingCapture::autoScroll);
    connect(autoScroll_, &QPushButton::clicked, &model_, &ScrollingCapture::autoScroll);
    connect(retry_, &QPushButton::clicked, &model_, &ScrollingCapture::retryFrames);
    connect(pause_, &QPushButton::clicked, &model_, &ScrollingCapture::pauseAutomation);
    // The lambda uses this while the model is the context object. That holds because the button is
    // a child of this widget, and the connection ends when the button is destroyed.
    connect(cancel_, &QPushButton::clicked, &model_, [this] { model_.finish(false); });
    connect(done_, &QPushButton::clicked, &model_, [this] { model_.finish(true); });
    connect(&model_, &ScrollingCapture::changed, this, &ScrollingControls::refresh);
    // The changed signal reports later changes only, so the first contents are filled in here.
    refresh();
}

void ScrollingControls::keyPressEvent(QKeyEvent* event)
{
    // Escape is Cancel and Return is Done, like a dialog's buttons, while the row is enabled.
    QPushButton* button = nullptr;
    // The Enter key of the numeric pad arrives with KeypadModifier, so that modifier is accepted
    // beside none. Combinations such as Shift+Return go on to the base class.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Escape) button = cancel_;
        else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) button = done_;
    }
    if (!button) return QWidget::keyPressEvent(event);
    // While the row is disabled the key is still consumed, so a second Return during finishing
    // does nothing and does not reach the parent.
    if (buttons_->isEnabled()) button->click();
}

void ScrollingControls::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The accent symbol follows the interface appearance.
    if (event->type() == QEvent::PaletteChange) refresh();
}

// Rebuilds all visible state from the model and remembers nothing between calls, so it can be
// called at any time and in any order.
void ScrollingControls::refresh()
{
    const bool horizontal = model_.axis() == ScrollAxis::horizontal;
    QPalette accent = symbol_->palette();
    accent.setColor(QPalette::WindowText, Theme::accent(Theme::schemeOf(this)));
    // The palette is set on the label and not on this widget, so the change event goes to the
    // label and changeEvent here does not call refresh again.
    symbol_->setPalette(accent);
    Symbols::apply(symbol_, horizontal ? QStringLiteral("arrow.left.and.right") : QStringLiteral("rectangle.expand.vertical"), 17);
    title_->setText(horizontal ? QStringLiteral("Horizontal scrolling") : QStringLiteral("Vertical scrolling"));

    const QSize pixels = model_.pixelSize();
    // A size of 0 × 0 stands for no joined image yet. A size of 960 wide and 4200 high reads "960
    // × 4200 px".
    size_->setText(pixels == QSize(0, 0)
                       ? QStringLiteral("Preparing…")
                       : QStringLiteral("%1 × %2 px").arg(pixels.width()).arg(pixels.height()));
    status_->setText(PlainText::shown(model_.finishing() ? model_.message() : model_.instruction()));

    // The first rule that holds picks the buttons; X11 has no settings page to open for posting input.
    const ScrollAutomationStatus automation = model_.automation();
    const bool needsAccess = model_.needsAccessibility();
    // Each flag excludes those before it, so one button shows. With a pause reason set and
    // automation paused, paused is true and running and offered are false, which leaves Retry
    // capture. If access is needed as well, only Try auto-scroll shows.
    const bool paused = !needsAccess && model_.pauseReason().has_value();
    const bool running = !needsAccess && !paused && automation.kind == ScrollAutomationStatus::Kind::running;
    const bool offered = !needsAccess && !paused && !running;
    tryAutoScroll_->setVisible(needsAccess);
    retry_->setVisible(paused);
    pause_->setVisible(running);
    autoScroll_->setVisible(offered);
    // Kind manual reads "Auto-scroll"; any other kind that reaches this button, such as paused,
    // reads "Resume". Both texts call the same autoScroll operation.
    autoScroll_->setText(automation.kind == ScrollAutomationStatus::Kind::manual ? QStringLiteral("Auto-scroll")
                                                                                  : QStringLiteral("Resume"));
    // Disabling the row also turns off the Escape and Return shortcuts, which check it.
    buttons_->setEnabled(!model_.finishing());
}

} // namespace vesk
