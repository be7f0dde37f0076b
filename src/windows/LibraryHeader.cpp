/*
 * Lays out the title row above the action row and connects both to the model. Category and capture
 * signals lead to refresh, which sets the title and locks the capture controls while a capture is
 * busy. Separately, each resize leads to fitImport, which drops or restores the Import button's
 * name according to the width.
 */
#include "windows/LibraryHeader.h"

#include "library/AppModel.h"
#include "recording/Recorder.h"
#include "ui/PlainLabel.h"
#include "ui/PullDownButton.h"
#include "ui/ShortcutLabels.h"
#include "ui/Symbols.h"
#include "ui/VeskButtonStyle.h"
#include "windows/LibrarySearchField.h"
#include "windows/ScreenshotButtonGroup.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

// The child widgets start without a parent; adding them to layouts that end up installed on this
// header makes it their owner. A widget created here but left out of the layouts would stay
// unowned.
LibraryHeader::LibraryHeader(AppModel& model, ShortcutLabels& shortcuts, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , title_(new PlainLabel)
    , search_(new LibrarySearchField(model))
    , screenshot_(new ScreenshotButtonGroup(shortcuts))
    , record_(new PullDownButton(tr("Record screen")))
    , import_(new QPushButton(tr("Import")))
{
    setObjectName(QStringLiteral("header"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(19);

    auto* titleRow = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    title_->setObjectName(QStringLiteral("title"));
    QFont large = title_->font();
    large.setPixelSize(25);
    large.setWeight(QFont::DemiBold);
    large.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    title_->setFont(large);
    names->addWidget(title_);
    // Title and tagline end in "…" in a narrow window; the search field keeps its width.
    auto* tagline = new PlainLabel(tr("Everything you capture, in one place."));
    tagline->setObjectName(QStringLiteral("tagline"));
    QFont small = tagline->font();
    small.setPixelSize(12);
    tagline->setFont(small);
    tagline->setForegroundRole(QPalette::PlaceholderText);
    names->addWidget(tagline);
    titleRow->addLayout(names, 1);
    titleRow->addSpacing(18);
    titleRow->addWidget(search_, 0, Qt::AlignVCenter);
    column->addLayout(titleRow);

    auto* actions = new QHBoxLayout;
    // Kept so that fitImport can measure the action row on its own, apart from the title row.
    actions_ = actions;
    actions->setSpacing(9);
    actions->addWidget(screenshot_);
    record_->setObjectName(QStringLiteral("recordScreen"));
    record_->setIndicatorShown(false);
    Symbols::apply(record_, QStringLiteral("record.circle"));
    VeskButtonStyle::apply(record_, VeskButtonStyle::Kind::secondary);
    // The mode is captured by value because the action fires long after this helper's parameters
    // are gone.
    const auto recordItem = [this](const QString& title, RecordingMode mode) {
        QAction* item = record_->pullDownMenu()->addAction(title);
        connect(item, &QAction::triggered, this, [mode] { Recorder::shared().start(mode); });
    };
    recordItem(tr("Record display"), RecordingMode::display);
    recordItem(tr("Record window…"), RecordingMode::window);
    recordItem(tr("Record area…"), RecordingMode::area);
    actions->addWidget(record_);
    actions->addStretch(1);
    import_->setObjectName(QStringLiteral("import"));
    // Both are copied from the text while it is still there; fitImport may empty the text later,
    // and these keep the name.
    import_->setToolTip(import_->text());
    import_->setAccessibleName(import_->text());
    Symbols::apply(import_, QStringLiteral("square.and.arrow.down"));
    VeskButtonStyle::apply(import_, VeskButtonStyle::Kind::quiet);
    connect(import_, &QPushButton::clicked, this, [this] { model_.importImages(); });
    actions->addWidget(import_);
    column->addLayout(actions);

    connect(&model_, &AppModel::categoryChanged, this, &LibraryHeader::refresh);
    for (const auto signal : {&AppModel::recordingChanged, &AppModel::preparingRecordingChanged,
                              &AppModel::scrollingChanged, &AppModel::frozenCaptureActiveChanged}) {
        connect(&model_, signal, this, &LibraryHeader::refresh);
    }
    connect(&shortcuts, &ShortcutLabels::valuesChanged, screenshot_, &ScreenshotButtonGroup::refresh);
    // The signals report later changes only, so the first title and enabled states are set here.
    refresh();
}

void LibraryHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitImport();
}

// Suppose the row needs 500 with the name and the margins add 48: the limit is 548. At width 540
// the name goes, and if that makes the button 40 narrower, the limit is then 460 + 48 + 40, again
// 548. Adding the stored difference keeps one limit for both directions, so the name does not flip
// back and forth at a fixed width.
void LibraryHeader::fitImport()
{
    const QMargins margins = layout()->contentsMargins();
    const bool named = !import_->text().isEmpty();
    // The row's width with the name shown, whether it is shown now or not.
    const int needed = actions_->minimumSize().width() + margins.left() + margins.right() + (named ? 0 : importNameWidth_);
    // Leaves when the name's state already fits the width, so most resizes do not touch the text
    // or the layout.
    if ((width() >= needed) == named) return;
    const int before = import_->sizeHint().width();
    import_->setText(named ? QString() : tr("Import"));
    // Measured only when the name is dropped, since both widths are known just then. The button
    // starts with its name, so the difference is stored before the nameless case needs it.
    if (named) importNameWidth_ = before - import_->sizeHint().width();
}

bool LibraryHeader::captureBusy(const AppModel& model)
{
    return model.recording() || model.preparingRecording() || model.scrolling() || model.frozenCaptureActive();
}

void LibraryHeader::refresh()
{
    title_->setText(model_.category());
    const bool busy = captureBusy(model_);
    screenshot_->setEnabled(!busy);
    // Import is left enabled, as it does not depend on a running capture.
    record_->setEnabled(!busy);
}

} // namespace vesk
