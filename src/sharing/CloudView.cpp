/*
 * Builds the cloud window once and then keeps it in step with the sharing model. Model signals go
 * through the coalescer to update(), which picks one of three pages: sharing unavailable, the form
 * for the key, or the connected page with uploads, usage and stored captures. Upload and capture
 * rows are rebuilt only when a remembered snapshot differs from the model, while download progress
 * moves an existing bar. Buttons call the model and do not change the rows themselves; the result
 * comes back through the signals. Row handlers hold copies or ids, because a row and its data can
 * be replaced at any time.
 */
#include "sharing/CloudView.h"

#include "library/CancellableTask.h"
#include "platform/Alerts.h"
#include "platform/Desktop.h"
#include "platform/FilePanels.h"
#include "platform/Platform.h"
#include "sharing/CloudCaption.h"
#include "sharing/CloudConfiguration.h"
#include "sharing/CloudDownload.h"
#include "sharing/CloudModel.h"
#include "sharing/CloudStorageNotice.h"
#include "ui/Brand.h"
#include "ui/ContentPlaceholder.h"
#include "ui/PlainLabel.h"
#include "ui/PlainText.h"
#include "ui/RefreshCoalescer.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/VeskButtonStyle.h"

#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {
namespace {

// The resolution shared by the bars here; each value is a fraction of 0 to 1 times this number.
constexpr int cloudBarSteps = 1000;

// Decimal units, one fraction digit only where it says something: "50 MB", "2.5 MB".
QString byteCount(std::int64_t bytes)
{
    const QLocale locale;
    QString text = locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
    // Built from the locale, so a decimal comma or other digits are recognised as well.
    const QString zeroFraction = locale.decimalPoint() + locale.zeroDigit();
    const qsizetype unit = text.indexOf(QLatin1Char(' '));
    // Only a fraction of exactly zero goes: "50.0 MB" becomes "50 MB", while "2.5 MB" stays. The
    // decimal point is part of the match, so the last zero of "100 bytes" is not removed.
    if (unit > 0 && text.left(unit).endsWith(zeroFraction)) text.remove(unit - zeroFraction.size(), zeroFraction.size());
    return text;
}

QString hostedDate(std::int64_t seconds)
{
    // The seconds count from the epoch in UTC and are converted to the computer's time zone before
    // the date is taken, so the day shown can differ from the UTC day.
    const QDateTime created = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toLocalTime();
    const QLocale locale;
    return locale.toString(created.date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(created.time(), QLocale::ShortFormat);
}

QLabel* cloudHeading(const QString& text, QWidget* parent, int pixelSize, QFont::Weight weight)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

QProgressBar* fractionBar(double fraction, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, cloudBarSteps);
    // Values outside 0 to 1 are held at the ends of the bar; 0.25 becomes 250.
    bar->setValue(int(std::clamp(fraction, 0.0, 1.0) * cloudBarSteps));
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    return bar;
}

// Rows go on a later turn: one of their own buttons may be what changed the model.
void retire(QList<QWidget*>& rows)
{
    for (QWidget* row : std::as_const(rows)) {
        // Hidden at once, a row takes no more room in its layout while it waits to be deleted.
        row->hide();
        row->deleteLater();
    }
    // The pointers are dropped here, so a later call cannot touch rows that have since been
    // deleted.
    rows.clear();
}

QToolButton* symbolButton(const QString& symbol, const QString& toolTip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    Symbols::apply(button, symbol);
    button->setToolTip(toolTip);
    // A button with only a symbol has no text for a screen reader, so the tooltip doubles as its
    // name.
    button->setAccessibleName(toolTip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}


} // namespace

// Builds all three pages up front and leaves it to update() to show the right one. Widgets kept as
// members are those that later updates change; the rest is fixed text and layout.
CloudView::CloudView(CloudModel& cloud, QWidget* parent)
    : QWidget(parent)
    , cloud_(cloud)
    , coalescer_(new RefreshCoalescer([this] { update(); }, this))
{
    setMinimumSize(650, 540);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 24, 24, 24);
    root->setSpacing(20);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* brand = new QLabel(this);
    // The image is rendered for the screen's pixel ratio, and the fixed size below keeps it at 32
    // logical pixels.
    brand->setPixmap(QPixmap::fromImage(Brand::image(32, true, false, devicePixelRatioF())));
    brand->setFixedSize(32, 32);
    header->addWidget(brand);
    header->addWidget(cloudHeading(QStringLiteral("Vesk Cloud"), this, 22, QFont::Bold));
    header->addStretch(1);
    refresh_ = VeskButtonStyle::button(QStringLiteral("Refresh"), VeskButtonStyle::Kind::secondary, this);
    // False asks for a fresh list; the Load more button passes true to the same call.
    connect(refresh_, &QPushButton::clicked, this, [this] { cloud_.refresh(false); });
    header->addWidget(refresh_);
    disconnect_ = VeskButtonStyle::button(QStringLiteral("Disconnect"), VeskButtonStyle::Kind::secondary, this);
    connect(disconnect_, &QPushButton::clicked, this, [this] { cloud_.disconnect(); });
    header->addWidget(disconnect_);
    root->addLayout(header);

    // Sharing unavailable.
    unavailable_ = new ContentPlaceholder(this);
    unavailable_->setContent(QStringLiteral("cloud"), QStringLiteral("Cannot connect to Cloud"),
                             QStringLiteral("Download the latest Vesk app or contact %1. Your local screenshots and recordings remain available.")
                                 .arg(CloudConfiguration::supportAddress()));
    root->addWidget(unavailable_, 1);

    // Not connected: the key is typed or pasted here, and only here.
    connectForm_ = new QWidget(this);
    auto* connectColumn = new QVBoxLayout(connectForm_);
    connectColumn->setContentsMargins(0, 0, 0, 0);
    connectColumn->setSpacing(20);
    connectColumn->addWidget(cloudHeading(QStringLiteral("Share with a link."), connectForm_, 22, QFont::DemiBold));
    auto* keyRow = new QHBoxLayout;
    keyRow->setSpacing(12);
    credential_ = new QLineEdit(connectForm_);
    // The key is masked as it is typed.
    credential_->setEchoMode(QLineEdit::Password);
    credential_->setPlaceholderText(QStringLiteral("Vesk Cloud access key"));
    credential_->setAccessibleName(QStringLiteral("Vesk Cloud access key"));
    credential_->setMinimumHeight(30);
    keyRow->addWidget(credential_, 1);
    connect_ = VeskButtonStyle::button(QStringLiteral("Connect"), VeskButtonStyle::Kind::primary, connectForm_);
    keyRow->addWidget(connect_);
    connectColumn->addLayout(keyRow);
    // An empty slot under the Connect row; placeStatus moves the status row into it while the key
    // is asked for.
    connectStatus_ = new QVBoxLayout;
    connectStatus_->setContentsMargins(0, 0, 0, 0);
    connectColumn->addLayout(connectStatus_);
    const auto connectWithKey = [this] {
        // Spaces and line breaks around a pasted key are cut off.
        const QString key = credential_->text().trimmed();
        // Return in the field reaches this code even while the Connect button is disabled, so the
        // button's conditions are checked again.
        if (key.isEmpty() || cloud_.loading()) return;
        cloud_.connect(key);
    };
    connect(connect_, &QPushButton::clicked, this, connectWithKey);
    connect(credential_, &QLineEdit::returnPressed, this, connectWithKey);
    // Typing changes whether Connect may be pressed, and update() decides that.
    connect(credential_, &QLineEdit::textChanged, coalescer_, &RefreshCoalescer::schedule);
    connectColumn->addWidget(cloudCaption(QStringLiteral("Nothing uploads automatically. Choose exactly what to share."), connectForm_));
    connectColumn->addStretch(1);
    root->addWidget(connectForm_, 1);

    // Connected.
    connected_ = new QWidget(this);
    auto* connectedColumn = new QVBoxLayout(connected_);
    connectedColumn->setContentsMargins(0, 0, 0, 0);
    connectedColumn->setSpacing(20);
    auto* uploads = new QWidget(connected_);
    // Left empty here; updateUploads fills it with one row for each running upload.
    uploadColumn_ = new QVBoxLayout(uploads);
    uploadColumn_->setContentsMargins(0, 0, 0, 0);
    uploadColumn_->setSpacing(20);
    connectedColumn->addWidget(uploads);

    usage_ = new QFrame(connected_);
    // The style sheet set in restyle() selects the panel by this name, so the two must stay the
    // same. The selector keeps the panel's background off the labels inside it.
    usage_->setObjectName(QStringLiteral("usagePanel"));
    auto* usageColumn = new QVBoxLayout(usage_);
    usageColumn->setContentsMargins(16, 16, 16, 16);
    usageColumn->setSpacing(8);
    usageTitle_ = cloudHeading({}, usage_, 13, QFont::DemiBold);
    usageColumn->addWidget(usageTitle_);
    // Starts at zero and is set by update() once there is an account.
    usageBar_ = fractionBar(0, usage_);
    usageColumn->addWidget(usageBar_);
    uploadsLine_ = cloudCaption({}, usage_);
    usageColumn->addWidget(uploadsLine_);
    deliveryLine_ = cloudCaption({}, usage_);
    usageColumn->addWidget(deliveryLine_);
    notice_ = new CloudStorageNotice(usage_);
    usageColumn->addWidget(notice_);
    connectedColumn->addWidget(usage_);

    caption_ = cloudCaption({}, connected_);
    connectedColumn->addWidget(caption_);

    capturesPlaceholder_ = new ContentPlaceholder(connected_);
    // Where the list could not be read, the description is the sentence saying why: it is shown whole.
    capturesPlaceholder_->descriptionLabel()->setMaximumLineCount(4);
    connectedColumn->addWidget(capturesPlaceholder_, 1);
    captureList_ = new QScrollArea(connected_);
    // The content widget follows the width of the scroll area, so rows stretch with the window.
    captureList_->setWidgetResizable(true);
    captureList_->setFrameShape(QFrame::NoFrame);
    auto* listContent = new QWidget(captureList_);
    captureColumn_ = new QVBoxLayout(listContent);
    captureColumn_->setContentsMargins(12, 6, 12, 6);
    captureColumn_->setSpacing(0);
    loadMore_ = VeskButtonStyle::button(QStringLiteral("Load more"), VeskButtonStyle::Kind::secondary, listContent);
    connect(loadMore_, &QPushButton::clicked, this, [this] { cloud_.refresh(true); });
    // Load more and the stretch stay last in this column: updateCaptures inserts its rows by index
    // from 0, in front of both.
    captureColumn_->addWidget(loadMore_, 0, Qt::AlignLeft);
    captureColumn_->addStretch(1);
    captureList_->setWidget(listContent);
    connectedColumn->addWidget(captureList_, 1);
    root->addWidget(connected_, 1);

    // Status row: at the foot, or right under Connect while the key is asked for, where the answer to it
    // is looked for.
    statusRow_ = new QWidget(this);
    statusRow_->setObjectName(QStringLiteral("statusRow"));
    auto* statusRow = new QHBoxLayout(statusRow_);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(8);
    spinner_ = new QProgressBar(this);
    // A range of 0 to 0 makes a progress bar show activity without a value.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(40, 6);
    statusRow->addWidget(spinner_);
    status_ = cloudCaption({}, this);
    // Lets the user select and copy the message, by mouse or keyboard.
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    statusRow->addWidget(status_, 1);
    footStatus_ = new QVBoxLayout;
    footStatus_->setContentsMargins(0, 0, 0, 0);
    // The status row starts at the foot. placeStatus relies on it being in one of the two layouts.
    footStatus_->addWidget(statusRow_);
    root->addLayout(footStatus_);

    // Everything that update() reads from the model needs a signal in this list, or a change to it
    // would not reach the window on its own.
    coalescer_->watch(&cloud_, &CloudModel::connectedChanged);
    coalescer_->watch(&cloud_, &CloudModel::loadingChanged);
    coalescer_->watch(&cloud_, &CloudModel::accountChanged);
    coalescer_->watch(&cloud_, &CloudModel::capturesChanged);
    coalescer_->watch(&cloud_, &CloudModel::nextCursorChanged);
    coalescer_->watch(&cloud_, &CloudModel::uploadsChanged);
    coalescer_->watch(&cloud_, &CloudModel::downloadChanged);
    coalescer_->watch(&cloud_, &CloudModel::messageChanged);
    coalescer_->watch(&cloud_, &CloudModel::refreshFailureChanged);
    restyle();
    // Fills the window right away, so it does not open with empty labels while the scheduled
    // update is pending.
    update();
}

// Moves the single status row between its two places, so there is one spinner and one message to
// keep up to date.
void CloudView::placeStatus(bool underConnect)
{
    QVBoxLayout* home = underConnect ? connectStatus_ : footStatus_;
    // This runs on each update; when the row is already in place, the layout and font are left
    // alone.
    if (home->indexOf(statusRow_) >= 0) return;
    (underConnect ? footStatus_ : connectStatus_)->removeWidget(statusRow_);
    // Taken out of the other layout first, since a widget should be managed by one layout at a
    // time.
    home->addWidget(statusRow_);
    // Beside the form it reads as the answer to Connect, in the form's own text.
    status_->setForegroundRole(underConnect ? QPalette::WindowText : QPalette::PlaceholderText);
    QFont font = status_->font();
    font.setPixelSize(underConnect ? 12 : 11);
    status_->setFont(font);
}

// Gives callers a way to have pending changes applied without waiting for the coalescer.
void CloudView::flush()
{
    coalescer_->flush();
}

void CloudView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The model takes up the stored key once per run; later calls return at once.
    cloud_.restore();
}

// Redraws the window's contents from the model. It hides QWidget::update, so a plain update() in
// this class refreshes the data and does not merely request a repaint.
void CloudView::update()
{
    const bool available = cloud_.api() != nullptr;
    const bool connected = cloud_.connected();
    refresh_->setVisible(connected);
    refresh_->setEnabled(!cloud_.loading());
    disconnect_->setVisible(connected);
    unavailable_->setVisible(!available);
    connectForm_->setVisible(available && !connected);
    connected_->setVisible(available && connected);
    // The same two conditions as in the Connect handler: no request running, and a key that is
    // more than spaces.
    connect_->setEnabled(!cloud_.loading() && !credential_->text().trimmed().isEmpty());
    // A key stays in the field only until it is in use.
    if (connected && !credential_->text().isEmpty()) credential_->clear();

    spinner_->setVisible(cloud_.loading());
    status_->setText(PlainText::shown(cloud_.message()));
    // The row sits under Connect only while the form is visible; on the other two pages it stays
    // at the foot.
    placeStatus(available && !connected);

    // The parts below belong to the connected page, which is hidden in this case. Their last
    // content stays until the next connected update.
    if (!available || !connected) return;
    updateUploads();

    const std::optional<CloudAccount>& account = cloud_.account();
    // The panel stays hidden until an account has been read, so no made-up figures appear.
    usage_->setVisible(account.has_value());
    if (account) {
        usageTitle_->setText(QStringLiteral("%1 of %2 used").arg(byteCount(account->usedBytes), byteCount(account->quotaBytes)));
        const double quota = double(account->quotaBytes);
        // Usage above the quota is capped for the bar only; the title above still gives the true
        // number.
        const double used = std::min(double(account->usedBytes), quota);
        // With 500 MB of 2 GB used this is 0.25 times 1000, or 250. A quota of zero shows a full
        // bar and avoids dividing by zero.
        usageBar_->setValue(quota > 0 ? int(used / quota * cloudBarSteps) : cloudBarSteps);
        // An account without usage figures is shown with the defaults of that type.
        const auto usage = account->usage.value_or(CloudAccount::Usage{});
        uploadsLine_->setText(QStringLiteral("%1 / %2 uploads this month · %3 per file")
                                  .arg(QString::number(usage.uploads), QString::number(account->limits.monthlyUploads),
                                       byteCount(account->limits.fileBytes)));
        deliveryLine_->setText(QStringLiteral("Monthly delivery: %1 / %2 · resets each UTC calendar month")
                                   .arg(byteCount(usage.downloadBytes), byteCount(account->limits.monthlyDownloadBytes)));
        notice_->setUsage(account->usedBytes, account->quotaBytes);
    }
    // The text follows what the account may do: where sharing is not allowed, it speaks of stored
    // copies and not of links.
    caption_->setText(cloud_.canShare() ? QStringLiteral("Anyone with a share link can view that capture. Deleting a share stops future "
                                                         "access; your local original stays on this computer.")
                                        : QStringLiteral("Deleting a stored capture removes the hosted copy. Your local original stays on "
                                                         "this computer."));
    updateCaptures();
}

// Shows the running uploads and rebuilds their rows when one starts, ends or changes.
void CloudView::updateUploads()
{
    std::map<QUuid, CloudUploadState> running;
    for (const auto& [item, state] : cloud_.uploads()) {
        // Finished and failed uploads can stay in the model with a message, but only busy ones get
        // a row here.
        if (state.busy) running.emplace(item, state);
    }
    // The comparison covers the whole state, so a new fraction or message also rebuilds the rows.
    // Without it each unrelated model change would do so.
    if (running == shownUploads_) return;
    shownUploads_ = running;
    // The old rows are retired before new ones are added, and the list then holds only the rows on
    // show.
    retire(uploadRows_);
    // Ordered by the upper-case text of the item id, so rows keep their places between redraws.
    std::vector<std::pair<QString, QUuid>> order;
    for (const auto& [item, state] : running) order.emplace_back(item.toString(QUuid::WithoutBraces).toUpper(), item);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [text, item] : order) {
        QWidget* row = uploadRow(item, running.at(item));
        uploadColumn_->addWidget(row);
        uploadRows_.append(row);
    }
}

// Builds one upload row without a parent; adding it to the layout gives it one. The bar shows the
// fraction at this moment, and progress arrives as a new row.
QWidget* CloudView::uploadRow(const QUuid& item, const CloudUploadState& state)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(5);
    column->addWidget(new PlainLabel(state.title, row));
    column->addWidget(fractionBar(state.fraction, row));
    column->addWidget(cloudCaption(state.message, row));
    line->addLayout(column, 1);
    QPushButton* cancel = VeskButtonStyle::button(QStringLiteral("Cancel"), VeskButtonStyle::Kind::secondary, row);
    // The handler keeps the id and not the task, which may have finished and left the map before
    // the click.
    connect(cancel, &QPushButton::clicked, this, [this, item] {
        const auto task = cloud_.tasks.find(item);
        if (task != cloud_.tasks.end()) task->second->cancel();
    });
    line->addWidget(cancel);
    return row;
}

// Chooses between the placeholder and the list, then rebuilds the rows if needed. Rows and
// download progress are handled apart, so a moving bar does not replace the buttons next to it.
void CloudView::updateCaptures()
{
    // Without the account the list was never read either (both come from the same refresh): the page says why
    // instead of calling the storage empty.
    const std::optional<CloudModel::RefreshFailure>& failure = cloud_.refreshFailure();
    // A failure is shown in place of the list only when there is no account to show. If a later
    // refresh fails, the captures already loaded stay visible.
    const bool unread = !cloud_.account() && !cloud_.loading() && failure;
    // An empty list counts as empty only once an account was read and nothing is loading. This and
    // the case above cannot both hold, as they need opposite states of the account.
    const bool empty = cloud_.account() && cloud_.captures().isEmpty() && !cloud_.loading();
    capturesPlaceholder_->setVisible(unread || empty);
    // The list is also shown when neither case holds, such as during the first load, when it has
    // no rows yet.
    captureList_->setVisible(!unread && !empty);
    if (unread) {
        capturesPlaceholder_->setContent(QStringLiteral("exclamationmark.triangle"),
                                         failure->unreachable ? QStringLiteral("Could not reach Vesk Cloud")
                                                              : QStringLiteral("Could not load your shared captures"),
                                         failure->sentence);
    } else if (empty) {
        capturesPlaceholder_->setContent(QStringLiteral("photo.on.rectangle"), QStringLiteral("No shared captures"),
                                         QStringLiteral("Use Upload & copy link from a capture or the editor."));
    }
    // A cursor means that a further page exists; without one there is nothing more to ask for.
    loadMore_->setVisible(cloud_.nextCursor().has_value());
    loadMore_->setEnabled(!cloud_.loading());

    // Collects what the rows depend on: the captures, which one is downloading, and what enables
    // or adds buttons. The progress is left out on purpose, as including it would rebuild the list
    // at each step. A new input to captureRow that can change belongs in here.
    const CaptureListing listing{cloud_.captures(), cloud_.downloadingID(), cloud_.loading(), cloud_.canShare()};
    // An unset snapshot differs from any listing, so the first pass and the one after restyle()
    // always rebuild.
    if (listing != shownListing_) {
        shownListing_ = listing;
        retire(captureRows_);
        // The old bar goes away with its retired row. The pointer must be cleared before the
        // rebuild, because captureRow sets it only if a download is running.
        downloadBar_ = nullptr;
        int at = 0;
        for (const CloudCapture& capture : listing.captures) {
            QWidget* row = captureRow(capture, listing);
            // Counting from 0 keeps the service's order and puts the new rows ahead of the retired
            // ones that still wait in the layout.
            captureColumn_->insertWidget(at++, row);
            captureRows_.append(row);
        }
    }
    // Moves the bar on passes that did not rebuild the rows; 0.5 becomes 500. Without a download
    // there is no bar to move.
    if (downloadBar_) downloadBar_->setValue(int(std::clamp(cloud_.downloadProgress(), 0.0, 1.0) * cloudBarSteps));
}

// Builds one row from the capture and the snapshot, so its buttons match the state that the next
// comparison uses. As a side effect it sets downloadBar_ for the capture being downloaded.
QWidget* CloudView::captureRow(const CloudCapture& capture, const CaptureListing& listing)
{
    // An unset id equals no capture, so without a download each row gets its Save button.
    const bool downloading = listing.downloadingID == capture.id;
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(12);

    auto* kind = new QLabel(row);
    QPalette accent = kind->palette();
    // The scheme is asked of the view, because the row has no parent yet.
    accent.setColor(QPalette::WindowText, Theme::accent(Theme::schemeOf(this)));
    kind->setPalette(accent);
    // Types that begin with "video/" get the video symbol, and all others the photo symbol.
    Symbols::apply(kind, capture.mime.startsWith(QLatin1String("video/")) ? QStringLiteral("video") : QStringLiteral("photo"), 18);
    line->addWidget(kind);

    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(new PlainLabel(capture.name, row));
    auto* detail = new PlainLabel(QStringLiteral("%1 · %2").arg(byteCount(capture.size), hostedDate(capture.createdAt)), row);
    QFont detailFont = detail->font();
    detailFont.setPixelSize(11);
    detail->setFont(detailFont);
    detail->setForegroundRole(QPalette::PlaceholderText);
    text->addWidget(detail);
    if (downloading) {
        downloadBar_ = fractionBar(cloud_.downloadProgress(), row);
        downloadBar_->setMaximumWidth(220);
        downloadBar_->setAccessibleName(QStringLiteral("Download progress"));
        text->addWidget(downloadBar_);
    }
    line->addLayout(text, 1);

    if (downloading) {
        QPushButton* cancel = VeskButtonStyle::button(QStringLiteral("Cancel"), VeskButtonStyle::Kind::quiet, row);
        connect(cancel, &QPushButton::clicked, this, [this] {
            // The task is read at the click, as the download may have ended by then.
            if (cloud_.downloadTask) cloud_.downloadTask->cancel();
        });
        line->addWidget(cancel);
    } else {
        QToolButton* save = symbolButton(QStringLiteral("arrow.down.to.line"), QStringLiteral("Save a copy to your computer"), row);
        // Replaces the general name from symbolButton, so a screen reader can tell the Save
        // buttons of different rows apart.
        save->setAccessibleName(QStringLiteral("Save a copy of %1").arg(capture.name));
        // One download runs at a time: while one is under way, Save is disabled in the other rows.
        save->setEnabled(!listing.downloadingID.has_value());
        // The capture is copied into the handler, since the snapshot it came from is overwritten
        // at the next rebuild.
        connect(save, &QToolButton::clicked, this, [this, capture] { saveCopy(capture); });
        line->addWidget(save);
    }
    // Without sharing, the row offers no link to copy or open; saving and deleting remain.
    if (listing.canShare) {
        QPushButton* copy = VeskButtonStyle::button(QStringLiteral("Copy link"), VeskButtonStyle::Kind::quiet, row);
        connect(copy, &QPushButton::clicked, this, [this, link = capture.shareURL] { cloud_.copy(link); });
        line->addWidget(copy);
        QToolButton* open = symbolButton(QStringLiteral("arrow.up.right.square"), QStringLiteral("Open shared capture"), row);
        connect(open, &QToolButton::clicked, this, [link = capture.shareURL] { Platform::desktop().openUrl(link); });
        line->addWidget(open);
    }
    QToolButton* remove = symbolButton(QStringLiteral("trash"), QStringLiteral("Delete shared capture"), row);
    remove->setProperty("destructive", true);
    // Deleting waits for a running refresh, and a capture being downloaded cannot be deleted until
    // that ends.
    remove->setEnabled(!listing.loading && !downloading);
    // The question is asked once the click has ended, as the row may be rebuilt while it is open.
    connect(remove, &QToolButton::clicked, this, [this, capture] { QTimer::singleShot(0, this, [this, capture] { confirmDelete(capture); }); });
    line->addWidget(remove);
    return row;
}

// Asks where to save and hands the chosen place to the model, which does the download. Its
// progress returns through the snapshot and the bar.
void CloudView::saveCopy(const CloudCapture& capture)
{
    const QMimeType type = QMimeDatabase().mimeTypeForName(capture.mime);
    // The dialog's filter is built from the type's suffixes, so a type that is unknown or has none
    // ends here without a question.
    if (!type.isValid() || type.suffixes().isEmpty()) return;
    FilePanels::SaveRequest request;
    request.title = QStringLiteral("Save a copy");
    request.prompt = QStringLiteral("Save copy");
    request.nameFieldValue = CloudDownload::filename(capture);
    request.filterName = type.comment();
    request.allowedSuffixes = type.suffixes();
    // The file's own extension first, so a name without one gets it.
    const QString suffix = QFileInfo(request.nameFieldValue).suffix().toLower();
    // For "shot.jpeg" and the suffixes jpg, jpeg the list becomes jpeg, jpg. A suffix that does
    // not belong to the type is not added.
    if (request.allowedSuffixes.removeAll(suffix) > 0) request.allowedSuffixes.prepend(suffix);
    // The answer comes after this method has returned, so the callback owns a copy of the capture.
    Platform::filePanels().chooseSaveLocationLater(request, this, [this, capture](const QString& path) {
        cloud_.download(capture, QUrl::fromLocalFile(path));
    });
}

// Asks before deleting. The model is called only after the dialog has closed.
void CloudView::confirmDelete(const CloudCapture& capture)
{
    deleting_ = capture;
    const int choice = Platform::alerts().run(Alert{QStringLiteral("Delete this shared capture?"),
                                                    QStringLiteral("Its link will stop working. Your local capture and copies already "
                                                                   "downloaded are unchanged."),
                                                    {QStringLiteral("Cancel"), QStringLiteral("Delete share")},
                                                    {}});
    // Takes the capture out and clears the member in one step, so no pending deletion is left
    // behind, whatever the answer was.
    const std::optional<CloudCapture> confirmed = std::exchange(deleting_, std::nullopt);
    // Choices are numbered in the order of the button list: 0 is Cancel and 1 is Delete share. Any
    // other result deletes nothing.
    if (choice == 1 && confirmed) cloud_.remove(*confirmed);
}

void CloudView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Colours written into style sheets and row palettes do not follow a palette change by
    // themselves.
    if (event->type() == QEvent::PaletteChange) restyle();
}

// Writes the theme's current colours into the usage panel and its bar. It needs both widgets, so
// the constructor calls it after building them.
void CloudView::restyle()
{
    const ColorScheme scheme = Theme::schemeOf(this);
    // The colour name includes the alpha channel, so a translucent colour stays translucent.
    usage_->setStyleSheet(QStringLiteral("QFrame#usagePanel { background: %1; border-radius: 12px; }").arg(Theme::hover(scheme).name(QColor::HexArgb)));
    usageBar_->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: %1; } QProgressBar::chunk { border-radius: 3px; background: %2; }")
                                 .arg(Theme::border(scheme).name(QColor::HexArgb), Theme::mint().name(QColor::HexArgb)));
    // Rows pick up the new accent when they are drawn again.
    shownListing_.reset();
    // The rebuild is left to the next update, as the rows are not replaced from here.
    coalescer_->schedule();
}

} // namespace vesk
