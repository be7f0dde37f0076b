/*
 * Builds the page the library window shows while the model holds no items: a mark, headline and
 * subtitle, two action buttons, a row of shortcut chips and a row of feature notes. The
 * constructor lays everything out once; after that only three things change. A change in the
 * shortcut labels rewrites the keys on the chips, a palette change redraws the feature symbols,
 * and a resize turns the chip and feature rows from side by side to stacked or back. Clicks go
 * straight to the shared capture controller or to the model.
 */
#include "windows/OnboardingView.h"

#include "capture/CaptureController.h"
#include "library/AppModel.h"
#include "ui/ShortcutLabels.h"
#include "ui/Symbols.h"
#include "ui/TextLabel.h"
#include "ui/VeskButtonStyle.h"
#include "windows/BrandMark.h"
#include "windows/ShortcutChip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Paired by index with the chip titles in the constructor: Area, Window, Text. Reordering one list
// without the other would show a chip the keys of another action.
constexpr std::array<CaptureAction, 3> chipActions{CaptureAction::area, CaptureAction::window, CaptureAction::text};
constexpr int chipSpacing = 26;
constexpr int featureSpacing = 28;
// Between the parts of a row stacked in a narrow view.
constexpr int stackedSpacing = 8;

QLabel* onboardingText(const QString& text, int pixels, QFont::Weight weight, QWidget* parent)
{
    QLabel* label = TextLabel::make(text, pixels, weight, parent);
    label->setAlignment(Qt::AlignHCenter);
    // A line too long for a narrow view wraps instead of going off its side.
    label->setWordWrap(true);
    return label;
}

} // namespace

// The stretches above the mark and below the chips share the spare height equally, so that group
// floats in the middle while the feature row stays at the bottom, 30 pixels from the edge.
OnboardingView::OnboardingView(AppModel& model, ShortcutLabels& shortcuts, QWidget* parent)
    : QWidget(parent)
    , shortcuts_(shortcuts)
    , title_(onboardingText(tr("Your next great screenshot\nstarts here."), 35, QFont::DemiBold, this))
    , subtitle_(onboardingText(tr("Take screenshots. Record your screen.\nAdd clarity, then copy or export to share."), 15,
                               QFont::Normal, this))
    , screenshot_(new QPushButton(tr("Take a screenshot"), this))
    , import_(new QPushButton(tr("Import an image…"), this))
{
    setObjectName(QStringLiteral("emptyState"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);

    auto* mark = new BrandMark(this);
    mark->setFixedSize(92, 92);
    column->addWidget(mark, 0, Qt::AlignHCenter);
    column->addSpacing(26);

    title_->setObjectName(QStringLiteral("onboardingTitle"));
    QFont titleFont = title_->font();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -1);
    title_->setFont(titleFont);
    column->addWidget(title_);
    column->addSpacing(16);
    subtitle_->setObjectName(QStringLiteral("onboardingSubtitle"));
    subtitle_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(subtitle_);

    column->addSpacing(28);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    screenshot_->setObjectName(QStringLiteral("takeScreenshot"));
    Symbols::apply(screenshot_, QStringLiteral("viewfinder"));
    VeskButtonStyle::apply(screenshot_, VeskButtonStyle::Kind::primary);
    screenshot_->setFixedHeight(38);
    connect(screenshot_, &QPushButton::clicked, this, [] { CaptureController::shared().run(CaptureMode::area); });
    buttons->addWidget(screenshot_);
    import_->setObjectName(QStringLiteral("importImage"));
    import_->setMinimumHeight(38);
    // The lambda refers to the model itself, not to the constructor's parameter, so it stays valid
    // after construction as long as the model outlives this view.
    connect(import_, &QPushButton::clicked, this, [&model] { model.importImages(); });
    buttons->addWidget(import_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    column->addSpacing(34);
    auto* chipRow = new QHBoxLayout;
    chipRow->setSpacing(chipSpacing);
    const QString chipTitles[] = {tr("Area"), tr("Window"), tr("Text")};
    for (std::size_t index = 0; index < chips_.size(); ++index) {
        chips_[index] = new ShortcutChip(chipTitles[index], this);
        chipRow->addWidget(chips_[index], 0, Qt::AlignHCenter);
    }
    column->addLayout(chipRow);
    // The alignment can be set only once the row is in the column, since the call looks the layout
    // up among the column's items.
    column->setAlignment(chipRow, Qt::AlignHCenter);
    column->addStretch(1);

    auto* features = new QHBoxLayout;
    features->setContentsMargins(0, 0, 0, 30);
    features->setSpacing(featureSpacing);
    const std::pair<const char*, QString> featureList[] = {
        {"text.viewfinder", tr("On-device OCR")},
        {"pencil.tip", tr("Editable annotations")},
        {"lock", tr("No account needed")},
    };
    for (std::size_t index = 0; index < featureSymbols_.size(); ++index) {
        const auto& [symbol, text] = featureList[index];
        auto* feature = new QHBoxLayout;
        feature->setSpacing(5);
        auto* picture = new QLabel(this);
        picture->setForegroundRole(QPalette::PlaceholderText);
        Symbols::apply(picture, QString::fromLatin1(symbol), 12);
        featureSymbols_[index] = picture;
        feature->addWidget(picture);
        auto* label = onboardingText(text, 11, QFont::Normal, this);
        label->setForegroundRole(QPalette::PlaceholderText);
        feature->addWidget(label);
        features->addLayout(feature);
        features->setAlignment(feature, Qt::AlignHCenter);
    }
    column->addLayout(features);
    column->setAlignment(features, Qt::AlignHCenter);
    // The side-by-side spacing is kept with each row because stacking overwrites the row's own
    // spacing.
    rows_ = {{{chipRow, chipSpacing}, {features, featureSpacing}}};

    connect(&shortcuts_, &ShortcutLabels::valuesChanged, this, &OnboardingView::refresh);
    // The signal reports later changes only, so the first keys are filled in here.
    refresh();
}

void OnboardingView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange) return;
    // The symbols are pixmaps drawn ahead of time, so they are drawn again for new colours, at the
    // 12 pixels the constructor used.
    for (QLabel* picture : featureSymbols_) {
        if (picture) Symbols::apply(picture, picture->property("vesk.symbol").toString(), 12);
    }
}

void OnboardingView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A row wider than the view stacks its parts, each centred, so none is cut off at its side.
    for (const auto& [row, spacing] : rows_) {
        // Measured with the side-by-side spacing even while stacked, so the switch happens at the
        // same width in both directions. Three chips hinting 60 pixels each need 2 * 26 + 180 =
        // 232: a view 231 wide stacks them, one 232 wide does not.
        int wide = spacing * (row->count() - 1);
        for (int index = 0; index < row->count(); ++index) wide += row->itemAt(index)->sizeHint().width();
        const bool stacked = width() < wide;
        row->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        row->setSpacing(stacked ? stackedSpacing : spacing);
    }
}

void OnboardingView::refresh()
{
    for (std::size_t index = 0; index < chips_.size(); ++index) chips_[index]->setKeys(shortcuts_.label(chipActions[index]));
}

} // namespace vesk
