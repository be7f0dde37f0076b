/*
 * Builds the overlay's control strip and keeps it in step with the shared model. Data runs in a
 * circle: a user's click writes to the model, the model's change signals call refresh, and refresh
 * sets every control from the model. The controls report through signals that Qt emits for user
 * actions only, so refresh can set them without writing back. The model is held weakly, and once
 * it is gone both reading and writing stop quietly.
 */
#include "capture/allinone/UnifiedCaptureToolbar.h"

#include "capture/allinone/UnifiedCaptureConfirmStyle.h"
#include "ui/MarkupButtonStyle.h"
#include "ui/PullDownButton.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

// In seconds; 0 starts the capture without a countdown.
constexpr int countdownChoices[] = {0, 3, 5, 10};

// Without a default case a compiler can point out a kind that has no symbol; the empty return
// covers values outside the enum.
QString kindSymbol(UnifiedCaptureKind kind)
{
    switch (kind) {
    case UnifiedCaptureKind::screenshot: return QStringLiteral("camera");
    case UnifiedCaptureKind::recording: return QStringLiteral("record.circle");
    case UnifiedCaptureKind::text: return QStringLiteral("text.viewfinder");
    case UnifiedCaptureKind::scrolling: return QStringLiteral("rectangle.expand.vertical");
    }
    return {};
}

QString scopeSymbol(UnifiedCaptureScope scope)
{
    switch (scope) {
    case UnifiedCaptureScope::area: return QStringLiteral("viewfinder");
    case UnifiedCaptureScope::window: return QStringLiteral("macwindow");
    case UnifiedCaptureScope::display: return QStringLiteral("display");
    }
    return {};
}

// The symbol in the toolbar's light ink: plain tool buttons draw their icon untinted.
void lightSymbol(QToolButton* button, const QString& name)
{
    Symbols::apply(button, name);
    // Set after Symbols::apply so that this icon is the one that stays. It is rendered at the
    // button's device pixel ratio to be sharp on scaled displays.
    button->setIcon(QIcon(Symbols::pixmap(name, 14, Theme::palette(ColorScheme::dark).color(QPalette::ButtonText),
                                          button->devicePixelRatioF())));
}

// Sizes are the toolbar's own logical pixels: a point-sized font grows with the screen's DPI and no
// longer fits the fixed frames.
QFont sized(QFont font, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

// Controls are built first, then given the dark palette, then connected to the model, and refresh
// fills them in last. The order matters, because the palette pass reaches only widgets that are
// already children, and refresh uses every control.
UnifiedCaptureToolbar::UnifiedCaptureToolbar(UnifiedCaptureModel& model, std::function<void()> confirm, QWidget* parent)
    : QWidget(parent)
    , model_(&model)
    , confirm_(std::move(confirm))
{
    Theme::setScheme(this, ColorScheme::dark);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(12);

    kindRow_ = new QWidget;
    auto* kinds = new QHBoxLayout(kindRow_);
    kinds->setContentsMargins(3, 3, 3, 3);
    kinds->setSpacing(4);
    // Buttons and styles are appended in the order of allUnifiedCaptureKinds; refresh relies on
    // that to match them by index.
    for (const UnifiedCaptureKind kind : allUnifiedCaptureKinds) {
        auto* button = new QToolButton;
        button->setText(unifiedCaptureKindTitle(kind));
        Symbols::apply(button, kindSymbol(kind), 14);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setFont(sized(font(), 12, QFont::Medium));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setFixedHeight(32);
        button->setCheckable(true);
        kindStyles_.append(MarkupButtonStyle::apply(button));
        connect(button, &QToolButton::clicked, this, [this, kind] {
            if (model_) model_->chooseKind(kind);
            refresh();  // a click on the chosen kind unchecks the button; put it back
        });
        kinds->addWidget(button);
        kindButtons_.append(button);
    }
    root->addWidget(kindRow_);

    auto* options = new QHBoxLayout;
    options->setSpacing(10);
    const QFont small = sized(font(), 11);

    scopeMenu_ = new PullDownButton(QString());
    scopeMenu_->setFont(small);
    scopeMenu_->setFixedWidth(88);
    scopeMenu_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    scopeMenu_->setToolTip(QStringLiteral("1 Area · 2 Window · 3 Display"));
    for (const UnifiedCaptureScope scope : allUnifiedCaptureScopes) {
        QAction* item = scopeMenu_->pullDownMenu()->addAction(unifiedCaptureScopeTitle(scope));
        // refresh reads this value back to decide which scopes can be chosen for the current kind.
        item->setData(int(scope));
        // These entries are not checkable, so unlike the kind buttons they need no refresh of
        // their own after a click.
        connect(item, &QAction::triggered, this, [this, scope] {
            if (model_) model_->chooseScope(scope);
        });
    }
    options->addWidget(scopeMenu_);

    countdown_ = new PullDownButton(QString());
    countdown_->setFont(small);
    countdown_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    lightSymbol(countdown_, QStringLiteral("timer"));
    countdown_->setToolTip(QStringLiteral("Countdown before capture starts"));
    for (const int seconds : countdownChoices) {
        QAction* item = countdown_->pullDownMenu()->addAction(delayItem(seconds));
        connect(item, &QAction::triggered, this,
                [this, seconds] { writeOptions([seconds](UnifiedCaptureOptions& options) { options.delay = seconds; }); });
    }
    options->addWidget(countdown_);

    // Builds a check box bound to one bool of the options through a pointer to member. It also
    // adds the box to the row at once, so the order of the calls is the order on screen. It
    // listens to clicked rather than toggled, because toggled would also fire when refresh calls
    // setChecked.
    const auto checkBox = [&](const QString& title, const QString& help, bool UnifiedCaptureOptions::*field) {
        auto* box = new QCheckBox(title);
        box->setFont(small);
        box->setToolTip(help);
        connect(box, &QCheckBox::clicked, this,
                [this, field](bool on) { writeOptions([&](UnifiedCaptureOptions& options) { options.*field = on; }); });
        options->addWidget(box);
        return box;
    };
    audio_ = checkBox(QStringLiteral("Audio"), QStringLiteral("Record system audio"), &UnifiedCaptureOptions::systemAudio);
    microphone_ = checkBox(QStringLiteral("Mic"), QStringLiteral("Record your microphone; your system may ask for permission"),
                           &UnifiedCaptureOptions::microphone);

    axis_ = new QComboBox;
    axis_->setFont(small);
    axis_->setFixedWidth(108);
    axis_->setAccessibleName(QStringLiteral("Scroll direction"));
    axis_->addItem(QStringLiteral("Vertical"), int(ScrollAxis::vertical));
    axis_->addItem(QStringLiteral("Horizontal"), int(ScrollAxis::horizontal));
    // activated fires only when the user picks an entry, not when refresh sets the current index.
    // The direction comes from the entry's data, so it does not depend on the entries' positions.
    connect(axis_, &QComboBox::activated, this, [this](int index) {
        const auto axis = static_cast<ScrollAxis>(axis_->itemData(index).toInt());
        writeOptions([axis](UnifiedCaptureOptions& options) { options.axis = axis; });
    });
    options->addWidget(axis_);
    automatic_ = checkBox(QStringLiteral("Auto"), QStringLiteral("Automatic scrolling requires Accessibility permission"),
                          &UnifiedCaptureOptions::automaticScrolling);

    options->addStretch(1);

    confirmButton_ = new QPushButton;
    confirmButton_->setFont(sized(font(), 11, QFont::DemiBold));
    confirmButton_->setFixedSize(144, 28);
    confirmButton_->setToolTip(QStringLiteral("Return to confirm the selected target"));
    UnifiedCaptureConfirmStyle::apply(confirmButton_);
    connect(confirmButton_, &QPushButton::clicked, this, [this] {
        if (confirm_) confirm_();
    });
    options->addWidget(confirmButton_);
    // Adding the row to the root layout makes its widgets children of the toolbar, which
    // findChildren below depends on.
    root->addLayout(options);

    // Return confirms while a control of the toolbar has the keyboard; the overlay handles it otherwise.
    auto* returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    // Limits the shortcut to times when the toolbar or one of its children has the focus.
    returnKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(returnKey, &QShortcut::activated, confirmButton_, [this] {
        // Goes through click() so that the key and the mouse share one path to the confirm
        // callback.
        if (confirmButton_->isEnabled()) confirmButton_->click();
    });

    // Explicitly on every control: inside the overlay, whose style sheet stops palettes from propagating.
    const QPalette dark = Theme::palette(ColorScheme::dark);
    setPalette(dark);
    for (QWidget* child : findChildren<QWidget*>()) child->setPalette(dark);

    // The four signals must share one signature, since the list deduces a single pointer type for
    // them.
    for (const auto signal : {&UnifiedCaptureModel::kindChanged, &UnifiedCaptureModel::scopeChanged,
                              &UnifiedCaptureModel::targetChanged, &UnifiedCaptureModel::optionsChanged}) {
        connect(&model, signal, this, &UnifiedCaptureToolbar::refresh);
    }
    // The signals report later changes only, so the starting state has to be read once here.
    refresh();
}

// 0 gives "Off" and 3 gives "3s"; delayItem words the same values as "No delay" and "3 seconds".
QString UnifiedCaptureToolbar::delayLabel(int seconds)
{
    return seconds == 0 ? QStringLiteral("Off") : QStringLiteral("%1s").arg(seconds);
}

QString UnifiedCaptureToolbar::delayItem(int seconds)
{
    return seconds == 0 ? QStringLiteral("No delay") : QStringLiteral("%1 seconds").arg(seconds);
}

// Applies a change to a copy of the current options and hands the whole set back, so the fields
// the change does not touch keep their values.
void UnifiedCaptureToolbar::writeOptions(const std::function<void(UnifiedCaptureOptions&)>& change)
{
    if (!model_) return;
    UnifiedCaptureOptions options = model_->options();
    change(options);
    model_->setOptions(options);
}

// Sets every control from the model and writes nothing to it, so it can run at any time after
// construction and as often as needed.
void UnifiedCaptureToolbar::refresh()
{
    if (!model_) return;
    const UnifiedCaptureKind kind = model_->kind();
    for (qsizetype index = 0; index < kindButtons_.size(); ++index) {
        const bool selected = allUnifiedCaptureKinds[index] == kind;
        // The checked state and the style's selection are separate, so both are set on every
        // button, including those that lose the selection.
        kindButtons_[index]->setChecked(selected);
        kindStyles_[index]->setSelected(selected);
    }

    const UnifiedCaptureScope scope = model_->scope();
    scopeMenu_->setText(unifiedCaptureScopeTitle(scope));
    lightSymbol(scopeMenu_, scopeSymbol(scope));
    for (QAction* item : scopeMenu_->pullDownMenu()->actions()) {
        // A scrolling capture can only take an area, so the window and display entries are
        // disabled for it; for other kinds all are enabled.
        item->setEnabled(kind != UnifiedCaptureKind::scrolling
                         || static_cast<UnifiedCaptureScope>(item->data().toInt()) == UnifiedCaptureScope::area);
    }

    const UnifiedCaptureOptions& options = model_->options();
    countdown_->setText(delayLabel(options.delay));

    const bool recording = kind == UnifiedCaptureKind::recording;
    const bool scrolling = kind == UnifiedCaptureKind::scrolling;
    // Hidden controls are given their values too, so they are already right when a change of kind
    // shows them.
    audio_->setVisible(recording);
    audio_->setChecked(options.systemAudio);
    microphone_->setVisible(recording);
    microphone_->setChecked(options.microphone);
    axis_->setVisible(scrolling);
    // Looks the entry up by its stored value; findData returns -1 when nothing matches, which
    // would leave the box without a selection.
    axis_->setCurrentIndex(axis_->findData(int(options.axis)));
    automatic_->setVisible(scrolling);
    automatic_->setChecked(options.automaticScrolling);

    confirmButton_->setText(unifiedCaptureKindConfirmTitle(kind));
    // Confirming is possible only while the model can produce a request from its current state.
    confirmButton_->setEnabled(model_->request().has_value());
}

void UnifiedCaptureToolbar::paintEvent(QPaintEvent*)
{
    // The kind row sits on a faint plate.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    // The row is a direct child, so its geometry is already in the coordinates of this painter. A
    // parent paints before its children, which puts the plate beneath the buttons.
    plate.addRoundedRect(QRectF(kindRow_->geometry()), 11, 11);
    painter.fillPath(plate, Theme::withAlpha(Qt::white, 0.06));
}

} // namespace vesk
