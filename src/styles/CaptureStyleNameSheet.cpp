/*
 * Asks for a style name and runs the save action with it, keeping the dialog open until that
 * action succeeds. Typing leads to refresh(), which derives the state of the buttons, field and
 * message from the text, busy_ and error_. submit() sets busy_ and starts run(), which awaits the
 * action; a failure clears busy_ and shows its text for another attempt, while success accepts the
 * dialog. Code that changes busy_ or error_ must call refresh() afterwards, or the widgets keep
 * their former state.
 */
#include "styles/CaptureStyleNameSheet.h"

#include "library/Graphemes.h"
#include "library/VeskError.h"
#include "ui/PlainText.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

QLabel* wrappedNote(const QString& text, int pixels, QWidget* parent)
{
    QLabel* label = TextLabel::make(text, pixels, QFont::Normal, parent);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

} // namespace

// The widget initialisers read request_ rather than the parameter, which has already been moved
// from. This relies on request_ being declared before the widgets.
CaptureStyleNameSheet::CaptureStyleNameSheet(StyleNameRequest request, Save save, QWidget* parent)
    : QDialog(parent)
    , request_(std::move(request))
    , save_(std::move(save))
    , field_(new QLineEdit(this))
    , errorLabel_(wrappedNote({}, 11, this))
    , cancel_(new QPushButton(QStringLiteral("Cancel"), this))
    , spinner_(new QProgressBar(this))
    , confirm_(new QPushButton(request_.isRename() ? QStringLiteral("Rename") : QStringLiteral("Save style"), this))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(request_.isRename() ? QStringLiteral("Rename style") : QStringLiteral("Save screenshot style"));
    setFixedWidth(370);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);
    layout->addWidget(TextLabel::make(windowTitle(), 18, QFont::DemiBold, this));
    if (!request_.isRename()) {
        QLabel* explanation = wrappedNote(
            QStringLiteral("Keeps the background, padding, corners and shadow. Your screenshot and annotations stay separate."), 12, this);
        QPalette secondary = explanation->palette();
        secondary.setColor(QPalette::WindowText, Theme::withAlpha(secondary.color(QPalette::WindowText), 0.6));
        explanation->setPalette(secondary);
        layout->addWidget(explanation);
    }

    field_->setPlaceholderText(QStringLiteral("Style name"));
    field_->setAccessibleName(QStringLiteral("Style name"));
    field_->setText(request_.style ? request_.style->name : QString());
    layout->addWidget(field_);

    QPalette red = errorLabel_->palette();
    red.setColor(QPalette::WindowText, QColor(Qt::red));
    errorLabel_->setPalette(red);
    errorLabel_->hide();
    layout->addWidget(errorLabel_);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(16, 16);
    spinner_->hide();
    buttons->addWidget(spinner_);
    buttons->addWidget(confirm_);
    layout->addLayout(buttons);

    // Return in the field presses the confirm button, and only while it is enabled.
    cancel_->setAutoDefault(false);
    confirm_->setDefault(true);
    connect(cancel_, &QPushButton::clicked, this, &CaptureStyleNameSheet::reject);
    connect(confirm_, &QPushButton::clicked, this, &CaptureStyleNameSheet::submit);
    connect(field_, &QLineEdit::textChanged, this, &CaptureStyleNameSheet::refresh);
    // The field's text was set before textChanged was connected, so the first state has to be
    // worked out here.
    refresh();
}

void CaptureStyleNameSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    field_->setFocus(Qt::OtherFocusReason);
}

void CaptureStyleNameSheet::refresh()
{
    const QString name = field_->text();
    // A name of spaces only leaves the button disabled. The length is counted in graphemes, so a
    // letter with its combining accent counts once.
    confirm_->setEnabled(!busy_ && !SavedCaptureStyle::trimmed(name).isEmpty()
                         && Graphemes::count(name) <= SavedCaptureStyle::longestName);
    field_->setEnabled(!busy_);
    cancel_->setEnabled(!busy_);
    spinner_->setVisible(busy_);
    errorLabel_->setText(PlainText::shown(error_.value_or(QString())));
    errorLabel_->setVisible(error_.has_value());
    // As wide as fixed, as high as the wrapped texts need.
    layout()->activate();
    // Measured after the error label is shown or hidden, so the sheet grows for a message and
    // shrinks when it goes.
    setFixedHeight(layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : layout()->sizeHint().height());
}

void CaptureStyleNameSheet::reject()
{
    if (busy_) return;
    QDialog::reject();
}

void CaptureStyleNameSheet::closeEvent(QCloseEvent* event)
{
    if (busy_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CaptureStyleNameSheet::submit()
{
    // The button's state covers both an unusable name and a save already running, so a repeated
    // call starts nothing.
    if (!confirm_->isEnabled()) return;
    busy_ = true;
    error_.reset();
    refresh();
    // The task is not kept: a QCoro coroutine starts at once and carries on after its Task object
    // is gone.
    run(SavedCaptureStyle::trimmed(field_->text()));
}

QCoro::Task<> CaptureStyleNameSheet::run(QString name)
{
    // The sheet may be destroyed during the wait, so no member is touched after it until this
    // pointer has been checked.
    QPointer<CaptureStyleNameSheet> self(this);
    std::optional<QString> failure;
    try {
        QCoro::Task<> saving = save_(name);
        co_await std::move(saving);
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!self) co_return;
    if (!failure) {
        accept(); // busy stays set while the sheet closes
        co_return;
    }
    error_ = failure;
    busy_ = false;
    refresh();
    // Comes after refresh(), because a disabled field cannot take the focus.
    field_->setFocus(Qt::OtherFocusReason);
}

} // namespace vesk
