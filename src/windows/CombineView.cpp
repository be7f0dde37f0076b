/*
 * Lets the user pick screenshots in order and joins them into one new capture. The picks are a
 * list of record ids whose order is the order of the images; the rows only display it and are
 * rebuilt whenever the model's items change. combine() turns the picks into file paths and starts
 * run(), a coroutine that stitches in the background, adds the result to the model and then
 * reports back. The view may be destroyed while run() is suspended, so run() reaches it through a
 * guarded pointer.
 */
#include "windows/CombineView.h"

#include "library/AppModel.h"
#include "library/Files.h"
#include "library/ImageTools.h"
#include "library/InBackground.h"
#include "library/VeskError.h"
#include "platform/ImageInput.h"
#include "ui/NumberField.h"
#include "ui/PlainLabel.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/VeskButtonStyle.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

namespace {

// The field takes any whole number a 64-bit integer holds exactly as a double; the stitch clamps it.
constexpr double overlapLimit = 9'007'199'254'740'992.0;

} // namespace

// rows_ is built on list_, and members are initialised in the order of their declaration, so list_
// has to be declared first.
CombineView::CombineView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , cancel_(new QPushButton(tr("Cancel")))
    , list_(new QWidget)
    , rows_(new QVBoxLayout(list_))
    , direction_(new QComboBox)
    , overlapField_(new NumberField(NumberField::Kind::integer, -overlapLimit, overlapLimit))
    , count_(new QLabel)
    , combineButton_(new QPushButton(tr("Combine images")))
{
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(tr("Combine & stitch"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(17);
    titleFont.setBold(true);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &CombineView::dismissRequested);
    header->addWidget(cancel_);
    layout->addLayout(header);

    auto* explanation = new QLabel(
        tr("Choose captures in the order they should appear. For scrolling screenshots, set the overlapping pixels to remove."));
    explanation->setWordWrap(true);
    explanation->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(explanation);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("captureList"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rows_->setContentsMargins(4, 4, 4, 4);
    rows_->setSpacing(2);
    // The stretch stays the last entry and holds the rows at the top; rebuildList() inserts in
    // front of it.
    rows_->addStretch(1);
    scroll->setWidget(list_);
    layout->addWidget(scroll, 1);

    auto* options = new QHBoxLayout;
    auto* directionLabel = new QLabel(tr("Direction"));
    options->addWidget(directionLabel);
    direction_->setObjectName(QStringLiteral("direction"));
    direction_->setAccessibleName(directionLabel->text());
    direction_->addItem(tr("Vertical"), true);
    direction_->addItem(tr("Horizontal"), false);
    // The direction is read from the entry's data, not from its translated text. activated fires
    // only when the user chooses, so setting the index in code would leave vertical_ unchanged.
    connect(direction_, &QComboBox::activated, this, [this](int index) {
        vertical_ = direction_->itemData(index).toBool();
    });
    options->addWidget(direction_);
    options->addSpacing(12);
    options->addWidget(new QLabel(tr("Overlap")));
    overlapField_->setObjectName(QStringLiteral("overlap"));
    overlapField_->setAccessibleName(tr("px"));
    overlapField_->setFixedWidth(70);
    overlapField_->setValue(0);
    // Within the field's limits every whole number is exact as a double and fits 64 bits, so the
    // conversion loses nothing.
    connect(overlapField_, &NumberField::committed, this, [this](double value) { overlap_ = qint64(value); });
    connect(overlapField_, &NumberField::refused, &model_, &AppModel::setStatus);
    options->addWidget(overlapField_);
    options->addWidget(new QLabel(tr("px")));
    options->addStretch(1);
    layout->addLayout(options);

    auto* footer = new QHBoxLayout;
    count_->setObjectName(QStringLiteral("count"));
    QFont caption = count_->font();
    caption.setPixelSize(11);
    count_->setFont(caption);
    count_->setForegroundRole(QPalette::PlaceholderText);
    footer->addWidget(count_);
    footer->addStretch(1);
    combineButton_->setObjectName(QStringLiteral("combine"));
    combineButton_->setAutoDefault(false);
    VeskButtonStyle::apply(combineButton_, VeskButtonStyle::Kind::primary);
    connect(combineButton_, &QPushButton::clicked, this, &CombineView::combine);
    footer->addWidget(combineButton_);
    layout->addLayout(footer);

    connect(&model_, &AppModel::itemsChanged, this, &CombineView::rebuildList);
    rebuildList();
}

CombineView::~CombineView() = default;

QList<CaptureItem> CombineView::eligible(const QList<CaptureItem>& items)
{
    QList<CaptureItem> screenshots;
    for (const CaptureItem& item : items) {
        if (!item.isVideo) screenshots.append(item);
    }
    return screenshots;
}

// Works on its own copy of the list and returns it. Removing a pick moves the later ones up: from
// A, B, C, dropping B makes C second, and picking B again puts it last.
QList<QUuid> CombineView::togglePick(QList<QUuid> selected, const QUuid& id)
{
    if (selected.contains(id)) selected.removeAll(id);
    else selected.append(id);
    return selected;
}

// Follows the order of the picks, not of the library. An id without a record is skipped, so the
// result can be shorter than the selection.
QStringList CombineView::pickedFiles(const QList<QUuid>& selected, const QList<CaptureItem>& items, const QString& library)
{
    QStringList files;
    for (const QUuid& id : selected) {
        const auto record = std::find_if(items.begin(), items.end(), [&](const CaptureItem& item) { return item.id == id; });
        if (record != items.end()) files.append(Files::join(library, record->filename));
    }
    return files;
}

// Runs in the background on copied arguments and must not touch the view or the model. A file that
// cannot be read is left out, so combine() may get fewer images than were picked, or none.
QImage CombineView::stitch(const QStringList& files, bool vertical, qint64 overlap)
{
    QList<QImage> images;
    for (const QString& file : files) {
        if (auto image = ImageInput::read(file)) images.append(*image);
    }
    return ImageTools::combine(images, vertical, overlap);
}

void CombineView::togglePick(const QUuid& id)
{
    selected_ = togglePick(selected_, id);
    refreshPicks();
}

QPushButton* CombineView::row(const QUuid& id) const
{
    for (const Row& row : rowWidgets_) {
        if (row.id == id) return row.button;
    }
    return nullptr;
}

QLabel* CombineView::rowNumber(const QUuid& id) const
{
    for (const Row& row : rowWidgets_) {
        if (row.id == id) return row.number;
    }
    return nullptr;
}

void CombineView::rebuildList()
{
    // Deleting the button also deletes the labels inside it, so the row entries must be cleared
    // along with it. The picks are held by id in selected_ and survive the rebuild.
    for (const Row& row : rowWidgets_) delete row.button;
    rowWidgets_.clear();
    for (const CaptureItem& item : eligible(model_.items())) {
        auto* button = new QPushButton(list_);
        button->setFlat(true);
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        button->setAccessibleName(item.title);
        auto* content = new QHBoxLayout(button);
        content->setContentsMargins(8, 4, 8, 4);
        auto* mark = new QLabel(button);
        content->addWidget(mark);
        content->addWidget(new PlainLabel(item.title, button), 1);
        auto* number = new QLabel(button);
        number->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        content->addWidget(number);
        // A push button sizes itself by its own text and icon, not by a layout placed inside it,
        // so the height has to be taken from the content.
        button->setMinimumHeight(content->sizeHint().height());
        // The click handler outlives the loop and its list, so it captures a copy of the id.
        const QUuid id = item.id;
        connect(button, &QPushButton::clicked, this, [this, id] { togglePick(id); });
        rows_->insertWidget(rows_->count() - 1, button);
        rowWidgets_.append({id, button, mark, number});
    }
    refreshPicks();
}

// Brings every row, the count and the button in line with selected_ and combining_; it has to run
// after either changes. The number shown is the position plus one, and a row that is not picked
// has position -1 and shows none.
void CombineView::refreshPicks()
{
    const QColor accent = Theme::accent(Theme::schemeOf(this));
    for (const Row& row : rowWidgets_) {
        const qsizetype position = selected_.indexOf(row.id);
        const QString symbol = position >= 0 ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
        row.mark->setProperty("vesk.symbol", symbol);
        row.mark->setPixmap(Symbols::pixmap(symbol, 16, accent, devicePixelRatioF()));
        row.number->setText(position >= 0 ? QString::number(position + 1) : QString());
    }
    count_->setText(tr("%1 selected").arg(selected_.size()));
    combineButton_->setEnabled(selected_.size() >= 2 && !combining_);
}

void CombineView::combine()
{
    // The same condition as the button's enabled state, so a second stitch cannot start while one
    // is running.
    if (combining_ || selected_.size() < 2) return;
    // The paths are settled here, so picks changed during the stitch do not affect it.
    const QStringList files = pickedFiles(selected_, model_.items(), model_.library());
    combining_ = true;
    refreshPicks();
    // The busy flag is this stitch's only while the stitch set it; an export that set it keeps it.
    const bool setBusy = !model_.isBusy();
    if (setBusy) model_.setIsBusy(true);
    run(files, vertical_, overlap_, setBusy);
}

// The parameters are taken by value because the coroutine goes on after combine() has returned and
// its locals are gone.
QCoro::Task<> CombineView::run(QStringList files, bool vertical, qint64 overlap, bool setBusy)
{
    QPointer<CombineView> self(this);
    // Taken before the first suspension, while the view is certain to exist; later the model must
    // be reachable without it.
    QPointer<AppModel> model(&model_);
    // Resumed from the event loop even when the work is already done, never inside the click.
    QCoro::Task<QImage> stitching = inBackground([files, vertical, overlap] { return stitch(files, vertical, overlap); });
    QImage image;
    QString failure;
    try {
        image = co_await std::move(stitching);
    } catch (const std::exception& error) {
        // Failures are kept as text, so an error from the stitch and one from adding the capture
        // reach the status line the same way.
        failure = describe(error);
    }
    if (!model) co_return;
    // A sheet closed meanwhile was cancelled: its stitch is dropped.
    bool saved = false;
    if (self) {
        if (failure.isEmpty()) {
            try {
                QCoro::Task<CaptureItem> adding = model->add(image, QStringLiteral("Combined capture"), true, std::nullopt);
                // The view can also be destroyed during this wait, which is why self is checked
                // again further down.
                co_await std::move(adding);
                saved = true;
            } catch (const std::exception& error) {
                failure = describe(error);
            }
        }
        if (!failure.isEmpty()) model->setStatus(failure);
    }
    // This comes before the check of self: a view closed during the stitch must still release the
    // busy flag it set.
    if (setBusy) model->setIsBusy(false);
    if (!self) co_return;
    // Cleared before refreshPicks(), which would otherwise leave the button disabled.
    combining_ = false;
    refreshPicks();
    Q_EMIT combineEnded();
    // The end is announced either way, but closing is requested only once the capture is saved.
    // After a failure the sheet keeps its picks for another try.
    if (saved) Q_EMIT dismissRequested();
}

} // namespace vesk
