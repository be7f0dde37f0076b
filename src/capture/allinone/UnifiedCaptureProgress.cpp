#include "capture/allinone/UnifiedCaptureProgress.h"

#include "capture/SelectionPanel.h"
#include "capture/allinone/UnifiedCaptureController.h"
#include "ui/AppInterface.h"
#include "ui/PlainText.h"
#include "ui/Theme.h"
#include "ui/VeskButtonStyle.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

UnifiedCaptureProgress::UnifiedCaptureProgress(UnifiedCaptureController& model)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , model_(model)
{
    setWindowTitle(QStringLiteral("Vesk · Preparing capture"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(360, 96);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(22, 22, 22, 22);
    row->setSpacing(14);

    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0);  // indeterminate
    spinner->setTextVisible(false);
    spinner->setFixedSize(16, 16);
    row->addWidget(spinner, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("Vesk capture"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    column->addWidget(title);
    status_ = new QLabel(PlainText::shown(model.status()));
    status_->setTextFormat(Qt::PlainText);
    QFont statusFont = status_->font();
    statusFont.setPixelSize(12);
    status_->setFont(statusFont);
    status_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(status_);
    row->addLayout(column);
    row->addStretch(1);

    QPushButton* cancel = VeskButtonStyle::button(QStringLiteral("Cancel"), VeskButtonStyle::Kind::secondary, this);
    connect(cancel, &QPushButton::clicked, &model, &UnifiedCaptureController::cancel);
    row->addWidget(cancel, 0, Qt::AlignVCenter);

    connect(&model, &UnifiedCaptureController::statusChanged, this, [this, &model] { status_->setText(PlainText::shown(model.status())); });
    AppInterface::shared().apply(this);
}

UnifiedCaptureProgress::~UnifiedCaptureProgress() = default;

void UnifiedCaptureProgress::leaveScreen()
{
    if (keeper_) return;
    // Taken before the card goes, so no key falls to another program in between.
    keeper_ = std::make_unique<SelectionPanel>(windowTitle());
    keeper_->setGeometry(-64, -64, 1, 1);
    keeper_->installEventFilter(this);
    keeper_->show();
    keeper_->takeKeyboard();
    hide();
}

bool UnifiedCaptureProgress::eventFilter(QObject* watched, QEvent* event)
{
    // The window that keeps the keyboard passes its keys on.
    if (watched == keeper_.get() && event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void UnifiedCaptureProgress::keyPressEvent(QKeyEvent* event)
{
    // Escape cancels at once, also read after the card left the screen, where a shortcut no longer acts (a
    // window manager may give the focus elsewhere once the card is gone; the keeper's grab still brings the
    // keys here). A button's own shortcut would click a moment later, when the card may be gone.
    if (event->key() != Qt::Key_Escape) return QWidget::keyPressEvent(event);
    event->accept();
    model_.cancel();
}

QString UnifiedCaptureProgress::statusText() const
{
    return status_->text();
}

void UnifiedCaptureProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 18, 18);
    painter.fillPath(card, Theme::withAlpha(palette().color(QPalette::Window), 0.94));
}

} // namespace vesk
