/*
 * Builds the bug-report form and the thank-you screen side by side in one layout and shows one of
 * them, depending on whether the model has a receipt. Edits flow from the fields into the model,
 * the model's changed signal runs update(), and update() writes the model's state back into the
 * widgets. Colours are handled apart from that in restyle(), which runs once at construction and
 * again when the palette changes. The model is held by reference and must outlive the view.
 */
#include "sharing/BugReportView.h"

#include "sharing/BugReportModel.h"
#include "ui/PlainText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/VeskButtonStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace vesk {
namespace {

// The plain text format keeps anything that looks like markup from being rendered, which matters
// for labels filled later with sentences from the model. A pixel size of 0 keeps the size the
// label already has.
QLabel* textLabel(const QString& text, QWidget* parent, int pixelSize = 0, QFont::Weight weight = QFont::Normal)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    if (pixelSize > 0) font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

QLabel* captionLabel(const QString& text, QWidget* parent)
{
    QLabel* label = textLabel(text, parent, 11);
    // A palette role rather than a fixed colour, so captions follow a palette change without help
    // from restyle().
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

BugReportView::BugReportView(BugReportModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , form_(new QWidget(this))
    , thankYou_(new QWidget(this))
{
    setMinimumSize(540, 540);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(28, 28, 28, 28);
    root->setSpacing(20);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* symbol = new QLabel(this);
    // Only the symbol's name is stored here; restyle() reads it back and draws the symbol at the
    // size listed in accented_.
    symbol->setProperty("vesk.symbol", QStringLiteral("bubble.left.and.exclamationmark.bubble.right"));
    accented_.append({symbol, 26});
    header->addWidget(symbol);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(textLabel(QStringLiteral("Report a bug"), this, 23, QFont::DemiBold));
    QLabel* lead = textLabel(QStringLiteral("Tell us what happened. We’ll take a look."), this);
    lead->setForegroundRole(QPalette::PlaceholderText);
    titles->addWidget(lead);
    header->addLayout(titles, 1);
    root->addLayout(header);

    // The thank-you screen.
    auto* thanksColumn = new QVBoxLayout(thankYou_);
    thanksColumn->setContentsMargins(0, 0, 0, 0);
    thanksColumn->setSpacing(20);
    auto* sentRow = new QHBoxLayout;
    sentRow->setSpacing(8);
    auto* sentSymbol = new QLabel(thankYou_);
    sentSymbol->setProperty("vesk.symbol", QStringLiteral("checkmark.circle.fill"));
    accented_.append({sentSymbol, 22});
    sentRow->addWidget(sentSymbol);
    QLabel* sent = textLabel(QStringLiteral("Report sent"), thankYou_, 17, QFont::DemiBold);
    // Size 0 marks a label that gets the accent colour but has no symbol to draw.
    accented_.append({sent, 0});
    sentRow->addWidget(sent, 1);
    thanksColumn->addLayout(sentRow);
    thanks_ = textLabel({}, thankYou_);
    thanks_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    thanksColumn->addWidget(thanks_);
    another_ = new QPushButton(QStringLiteral("Report another issue"), thankYou_);
    VeskButtonStyle::apply(another_, VeskButtonStyle::Kind::secondary);
    thanksColumn->addWidget(another_, 0, Qt::AlignLeft);
    // Clearing the receipt makes the model emit changed, and update() then brings the form back.
    // The message was emptied when the report was accepted, but the email address is still filled
    // in.
    connect(another_, &QPushButton::clicked, this, [this] { model_.setReceipt(std::nullopt); });
    root->addWidget(thankYou_);

    // The form.
    auto* formColumn = new QVBoxLayout(form_);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(20);

    auto* describe = new QVBoxLayout;
    describe->setSpacing(8);
    describe->addWidget(textLabel(QStringLiteral("What went wrong?"), form_, 0, QFont::Medium));
    describe->addWidget(captionLabel(QStringLiteral("Include what you were doing, what you expected, and what happened."), form_));
    description_ = new QPlainTextEdit(form_);
    description_->setAccessibleName(QStringLiteral("Bug description"));
    description_->setMinimumHeight(150);
    // Tab moves on to the email field instead of typing a tab into the description.
    description_->setTabChangesFocus(true);
    describe->addWidget(description_);
    counter_ = captionLabel({}, form_);
    describe->addWidget(counter_);
    formColumn->addLayout(describe);

    auto* reply = new QVBoxLayout;
    reply->setSpacing(8);
    reply->addWidget(textLabel(QStringLiteral("Reply email (optional)"), form_, 0, QFont::Medium));
    email_ = new QLineEdit(form_);
    email_->setAccessibleName(QStringLiteral("Reply email (optional)"));
    email_->setPlaceholderText(QStringLiteral("you@example.com"));
    email_->setMinimumHeight(30);
    reply->addWidget(email_);
    formColumn->addLayout(reply);

    footer_ = captionLabel({}, form_);
    formColumn->addWidget(footer_);

    notice_ = textLabel({}, form_, 13);
    notice_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    formColumn->addWidget(notice_);

    auto* actions = new QHBoxLayout;
    auto* mail = new QPushButton(QStringLiteral("Email support instead"), form_);
    mail->setCursor(Qt::PointingHandCursor);
    VeskButtonStyle::apply(mail, VeskButtonStyle::Kind::quiet);
    connect(mail, &QPushButton::clicked, this, [this] { model_.emailSupport(); });
    actions->addWidget(mail);
    actions->addStretch(1);
    indicator_ = new QProgressBar(form_);
    // An empty range makes Qt show a busy bar with no percentage, as the model reports no
    // progress.
    indicator_->setRange(0, 0);
    indicator_->setTextVisible(false);
    indicator_->setFixedSize(60, 8);
    actions->addWidget(indicator_);
    send_ = new QPushButton(form_);
    VeskButtonStyle::apply(send_, VeskButtonStyle::Kind::secondary);
    connect(send_, &QPushButton::clicked, this, &BugReportView::send);
    actions->addWidget(send_);
    formColumn->addLayout(actions);
    root->addWidget(form_);
    root->addStretch(1);

    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // The shortcut has to work while the focus is in the description or the email field, not just
    // on the view itself.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &BugReportView::send);
    // Qt reports the keypad's Enter as a key separate from Return, so it needs a shortcut of its
    // own.
    auto* enterShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    enterShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(enterShortcut, &QShortcut::activated, this, &BugReportView::send);

    // These connections form a loop that ends by itself: an edit sets the model, the model emits
    // changed, and update() finds the text already equal. In the other direction, text set by
    // update() comes back to a setter that returns early on an equal value.
    connect(description_, &QPlainTextEdit::textChanged, this, [this] { model_.setMessage(description_->toPlainText()); });
    connect(email_, &QLineEdit::textChanged, this, [this](const QString& text) { model_.setEmail(text); });
    connect(&model_, &BugReportModel::changed, this, &BugReportView::update);
    // No signal has arrived yet, so both run once by hand to fill in the colours, the texts and
    // which screen is visible.
    restyle();
    update();
}

void BugReportView::send()
{
    // The shortcut reaches here too, so the rule is checked again rather than trusting the button.
    if (!model_.canSend()) return;
    // The model outlives every window; the task runs to its end on its own.
    model_.send();
}

// Brings every widget in line with the model and can be called at any time, since it depends on
// nothing but the model's present state. It hides QWidget::update(), so a call by this name inside
// the class refreshes the content rather than scheduling a repaint.
void BugReportView::update()
{
    const bool sent = model_.receipt().has_value();
    thankYou_->setVisible(sent);
    form_->setVisible(!sent);
    if (sent) {
        thanks_->setText(QStringLiteral("Thank you. Your reference is %1. If you left an email, we can reply there.").arg(PlainText::shown(*model_.receipt())));
    }
    // Replacing the text only when it differs keeps the caret where the user is typing.
    if (description_->toPlainText() != model_.message()) description_->setPlainText(model_.message());
    if (email_->text() != model_.email()) email_->setText(model_.email());
    // Counts UTF-16 units, as the model's limit does: an emoji outside the basic plane adds 2.
    // Text past the limit is not cut; the count goes on, for example to 2001, and canSend() turns
    // the button off.
    counter_->setText(QStringLiteral("%1/2,000 characters").arg(model_.message().size()));
    footer_->setText(QStringLiteral("Included: Vesk %1, %2. No screenshots, recordings or logs are attached. Please leave passwords "
                                    "and private information out of your description.")
                         .arg(BugReportModel::version(), BugReportModel::systemVersion()));
    notice_->setText(PlainText::shown(model_.notice()));
    notice_->setVisible(!model_.notice().isEmpty());
    indicator_->setVisible(model_.sending());
    send_->setText(model_.sending() ? QStringLiteral("Sending…") : QStringLiteral("Send report"));
    // Follows the same rule as send(), so the button is also off while a report is on its way.
    send_->setEnabled(model_.canSend());
}

void BugReportView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // restyle() sets palettes on child labels, not on this view, so it does not bring this event
    // back here.
    if (event->type() == QEvent::PaletteChange) restyle();
}

void BugReportView::restyle()
{
    const ColorScheme scheme = Theme::schemeOf(this);
    for (const auto& [label, size] : accented_) {
        QPalette accent = label->palette();
        // WindowText is the role a label draws its text with. The palette is copied, changed and
        // set again so that its other colours stay as they are.
        accent.setColor(QPalette::WindowText, Theme::accent(scheme));
        label->setPalette(accent);
        if (size > 0) Symbols::apply(label, label->property("vesk.symbol").toString(), size);
    }
    QPalette red = notice_->palette();
    // The failure text has the same red in both colour schemes, so it does not depend on scheme.
    red.setColor(QPalette::WindowText, QColor(0xD7, 0x3A, 0x31));
    notice_->setPalette(red);
    // Focused, the frame takes the accent, one pixel wider and one less of padding so the text stays put.
    description_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 10px; padding: 10px; }"
                                               "QPlainTextEdit:focus { border: 2px solid %3; padding: 9px; }")
                                    .arg(Theme::card(scheme).name(QColor::HexArgb), Theme::border(scheme).name(QColor::HexArgb),
                                         Theme::accent(scheme).name(QColor::HexArgb)));
}

} // namespace vesk
