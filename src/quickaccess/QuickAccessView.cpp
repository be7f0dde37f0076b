/*
 * Builds the panel's rows once in the constructor and then brings them in line with the state in
 * refresh, which runs on item, selection, saving and notice signals and on a palette change. Input
 * goes the other way: moving through the captures calls the state directly, while actions leave
 * through the callback together with the selected capture. The preview has a path of its own, in
 * which followPreview opens or dismisses a separate window and closing that window clears the URL
 * in the state. The tile and the share button are bound to one capture and are replaced when its
 * id changes.
 */
#include "quickaccess/QuickAccessView.h"

#include "quickaccess/QuickAccessIconStyle.h"
#include "quickaccess/QuickAccessPreview.h"
#include "quickaccess/QuickAccessState.h"
#include "quickaccess/QuickAccessThumbnail.h"
#include "sharing/CloudModel.h"
#include "sharing/CloudShareButton.h"
#include "ui/AppInterface.h"
#include "ui/Divider.h"
#include "ui/PlainLabel.h"
#include "ui/PlainText.h"
#include "ui/PullDownButton.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/VeskButtonStyle.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vesk {

namespace {

constexpr qreal surfaceRadius = 16;

// Qt spells the key in the platform's own way, for use in tooltips and menu texts.
QString keyLabel(QKeyCombination key)
{
    return QKeySequence(key).toString(QKeySequence::NativeText);
}

// Works on a copy, so the widget's family and other font settings stay and only size and weight
// change.
QFont sized(QFont font, int pixels, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// Plain text shows any markup as typed, and the palette role lets the dimmed colour follow a
// change of theme.
QLabel* textLabel(QWidget* parent, int pixels, QFont::Weight weight = QFont::Normal)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(sized(label->font(), pixels, weight));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QPushButton* headerButton(const QString& symbol, const QString& tip, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setIcon(Symbols::icon(symbol));
    // An icon does not tell which symbol it was made from, so the name is kept beside it as a
    // property.
    button->setProperty("vesk.symbol", symbol);
    button->setToolTip(tip);
    // The button has no text, so this name is what a screen reader can announce.
    button->setAccessibleName(name);
    QuickAccessIconStyle::apply(button);
    return button;
}

QPushButton* actionButton(const QString& text, VeskButtonStyle::Kind kind, QWidget* parent)
{
    QPushButton* button = VeskButtonStyle::button(text, kind, parent);
    // Reached by Tab; a click leaves the keyboard with the panel, whose keys act on the capture shown.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

// The state is held by reference and must outlive the view. Capture filenames are resolved against
// the library folder. An empty action is allowed, as it is tested before each call.
QuickAccessView::QuickAccessView(QuickAccessState& state, QString library, Action action, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , library_(std::move(library))
    , action_(std::move(action))
    , scroll_(new QScrollArea(this))
    , content_(new QWidget)
{
    scroll_->setFrameShape(QFrame::NoFrame);
    // Without scroll bars the content can still be moved with the wheel when the panel is too low
    // for it.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    // The scroll area takes ownership of the content, which was made without a parent.
    scroll_->setWidget(content_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);

    auto* rows = new QVBoxLayout(content_);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(12);
    // Spare height stays below the last row instead of spreading the rows apart.
    rows->setAlignment(Qt::AlignTop);

    // Header: kind, newer, position, older, hide.
    auto* header = new QHBoxLayout;
    header->setSpacing(5);
    kindIcon_ = textLabel(content_, 11, QFont::Medium);
    kindText_ = textLabel(content_, 11, QFont::Medium);
    newer_ = headerButton(QStringLiteral("chevron.left"), QStringLiteral("Newer capture · %1").arg(keyLabel(Qt::Key_Left)),
                          QStringLiteral("Newer capture"), content_);
    older_ = headerButton(QStringLiteral("chevron.right"), QStringLiteral("Older capture · %1").arg(keyLabel(Qt::Key_Right)),
                          QStringLiteral("Older capture"), content_);
    hide_ = headerButton(QStringLiteral("xmark"),
                         QStringLiteral("Hide panel · %1. Reopen from the Vesk menu.").arg(keyLabel(Qt::Key_Escape)),
                         QStringLiteral("Hide recent captures"), content_);
    // Its text and its menu depend on the list, so refresh fills them in.
    position_ = new PullDownButton(QString(), content_);
    position_->setIndicatorShown(false);
    position_->setAutoRaise(true);
    position_->setFocusPolicy(Qt::TabFocus);
    position_->setMinimumWidth(35);
    QFont positionFont = sized(position_->font(), 10, QFont::Medium);
    // Digits of equal width keep the arrows beside the text in place when 1 / 5 becomes 2 / 5.
    positionFont.setFixedPitch(true);
    position_->setFont(positionFont);
    header->addWidget(kindIcon_);
    header->addWidget(kindText_);
    header->addStretch(1);
    header->addWidget(newer_);
    header->addWidget(position_);
    header->addWidget(older_);
    header->addSpacing(4);
    header->addWidget(hide_);
    // A layout has no fixed height of its own, so the row is wrapped in a widget that does.
    auto* headerRow = new QWidget(content_);
    headerRow->setFixedHeight(24);
    headerRow->setLayout(header);
    header->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(headerRow);
    // Tab goes along the header as it reads.
    QWidget::setTabOrder(newer_, position_);
    QWidget::setTabOrder(position_, older_);
    QWidget::setTabOrder(older_, hide_);
    // The list runs from newest to oldest, so a newer capture lies one place towards the start.
    connect(newer_, &QPushButton::clicked, this, [this] { state_.advance(-1); });
    connect(older_, &QPushButton::clicked, this, [this] { state_.advance(+1); });
    connect(hide_, &QPushButton::clicked, this, [this] { send(QuickAccessAction::hide); });

    // The preview tile, made for each capture shown.
    tileSlot_ = new QWidget(content_);
    // The slot holds the tile's place among the rows while tiles are deleted and made anew.
    tileSlot_->setLayout(new QVBoxLayout);
    tileSlot_->layout()->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(tileSlot_);

    // Title and detail line.
    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(5);
    title_ = new PlainLabel(QString(), content_);
    title_->setFont(sized(title_->font(), 13, QFont::DemiBold));
    titleBlock->addWidget(title_);
    auto* detail = new QHBoxLayout;
    detail->setSpacing(5);
    savedIcon_ = new QLabel(content_);
    // Only the name is set here. The pixmap depends on the accent colour and the pixel ratio, so
    // restyle draws it.
    savedIcon_->setProperty("vesk.symbol", QStringLiteral("checkmark.circle.fill"));
    savedText_ = textLabel(content_, 10);
    savedText_->setText(QStringLiteral("Saved on this computer"));
    pixelSize_ = textLabel(content_, 10);
    detail->addWidget(savedIcon_);
    detail->addWidget(savedText_);
    detail->addStretch(1);
    detail->addSpacing(4);
    detail->addWidget(pixelSize_);
    titleBlock->addLayout(detail);
    rows->addLayout(titleBlock);

    // Actions.
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    edit_ = actionButton(QStringLiteral("Edit"), VeskButtonStyle::Kind::primary, content_);
    copy_ = actionButton(QStringLiteral("Copy"), VeskButtonStyle::Kind::secondary, content_);
    copy_->setIcon(Symbols::icon(QStringLiteral("doc.on.doc")));
    save_ = actionButton(QStringLiteral("Save…"), VeskButtonStyle::Kind::secondary, content_);
    save_->setIcon(Symbols::icon(QStringLiteral("square.and.arrow.down")));
    more_ = new PullDownButton(QString(), content_);
    more_->setIndicatorShown(false);
    more_->setAutoRaise(true);
    more_->setFocusPolicy(Qt::TabFocus);
    more_->setFixedSize(22, 28);
    more_->setAccessibleName(QStringLiteral("More capture actions"));
    Symbols::apply(more_, QStringLiteral("ellipsis"), 14);
    actions->addWidget(edit_);
    actions->addWidget(copy_);
    actions->addWidget(save_);
    actions->addStretch(1);
    actions->addWidget(more_);
    rows->addLayout(actions);
    connect(edit_, &QPushButton::clicked, this, [this] { send(QuickAccessAction::edit); });
    connect(copy_, &QPushButton::clicked, this, [this] { send(QuickAccessAction::copy); });
    connect(save_, &QPushButton::clicked, this, [this] { send(QuickAccessAction::save); });

    rows->addWidget(Divider::make(Qt::Horizontal, content_));

    // Footer: hint or notice with the cloud button, or the running save.
    footer_ = new QStackedWidget(content_);
    footer_->setMinimumHeight(30);
    auto* idle = new QWidget(footer_);
    idle->setObjectName(QStringLiteral("hintRow"));
    auto* idleRow = new QHBoxLayout(idle);
    idleRow->setContentsMargins(0, 0, 0, 0);
    idleRow->setSpacing(8);
    hint_ = new PlainLabel(QString(), idle);
    hint_->setFont(sized(hint_->font(), 11));
    hint_->setForegroundRole(QPalette::PlaceholderText);
    hint_->setMaximumLineCount(3);
    hint_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Like the tile, the share button is replaced for another capture, and this slot keeps its
    // place in the row.
    shareSlot_ = new QWidget(idle);
    shareSlot_->setLayout(new QHBoxLayout);
    shareSlot_->layout()->setContentsMargins(0, 0, 0, 0);
    idleRow->addWidget(hint_, 1, Qt::AlignTop);
    idleRow->addWidget(shareSlot_, 0, Qt::AlignTop);
    auto* saving = new QWidget(footer_);
    auto* savingRow = new QHBoxLayout(saving);
    savingRow->setContentsMargins(0, 0, 0, 0);
    savingRow->setSpacing(8);
    auto* spinner = new QProgressBar(saving);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(40, 6);
    savingText_ = textLabel(saving, 11);
    cancelSave_ = new QPushButton(QStringLiteral("Cancel"), saving);
    cancelSave_->setFlat(true);
    cancelSave_->setFocusPolicy(Qt::TabFocus);
    cancelSave_->setFont(sized(cancelSave_->font(), 11));
    savingRow->addWidget(spinner, 0, Qt::AlignVCenter);
    savingRow->addWidget(savingText_, 1);
    savingRow->addWidget(cancelSave_);
    // The order of these two calls sets the page numbers refresh uses: 0 for the hint, 1 for the
    // running save.
    footer_->addWidget(idle);
    footer_->addWidget(saving);
    rows->addWidget(footer_);
    connect(cancelSave_, &QPushButton::clicked, this, [this] { send(QuickAccessAction::cancelSave); });

    // Names for the widget tree, which tests and the widget dump read.
    const std::pair<QWidget*, const char*> names[] = {
        {kindText_, "kind"}, {newer_, "newer"}, {position_, "position"}, {older_, "older"}, {hide_, "hide"},
        {title_, "title"}, {pixelSize_, "pixelSize"}, {edit_, "edit"}, {copy_, "copy"}, {save_, "save"},
        {more_, "more"}, {hint_, "hint"}, {savingText_, "savingText"}, {cancelSave_, "cancelSave"}, {footer_, "footer"}};
    for (const auto& [widget, name] : names) widget->setObjectName(QString::fromLatin1(name));

    // These four signals have the same signature and lead to the same full refresh.
    for (const auto signal : {&QuickAccessState::itemsChanged, &QuickAccessState::selectedIDChanged, &QuickAccessState::savingIDChanged,
                              &QuickAccessState::noticesChanged}) {
        connect(&state_, signal, this, &QuickAccessView::refresh);
    }
    // Kept apart from refresh, so opening or closing the preview does not rebuild the menus.
    connect(&state_, &QuickAccessState::previewURLChanged, this, &QuickAccessView::followPreview);
    // The signals report later changes only; this call shows the state as it is now.
    refresh();
}

QuickAccessView::~QuickAccessView()
{
    // The preview window has no parent that would delete it. If none was ever opened, the pointer
    // is null and nothing happens.
    delete preview_;
}

// Names the cursor data file that lies next to a recording. Only the last suffix is replaced:
// "Clip 1.2.mp4" gives "Clip 1.2.veskpointer".
QString QuickAccessView::cursorFile(const QString& library, const CaptureItem& item)
{
    return QDir(library).filePath(QFileInfo(item.filename).completeBaseName() + QStringLiteral(".veskpointer"));
}

// Picks one text in order of precedence: the capture's notice, then the hint for a screenshot,
// then that for a recording with a cursor file, then that for a plain recording. For a recording
// without a notice each call looks at the disk, so a cursor file that appears or goes is noticed
// at the next refresh.
QString QuickAccessView::footerText(const QuickAccessState& state, const QString& library, const CaptureItem& item)
{
    const auto notice = state.notices().constFind(item.id);
    if (notice != state.notices().cend()) return *notice;
    if (!item.isVideo) return QStringLiteral("Drag to share the image. Space to preview.");
    if (QFileInfo::exists(cursorFile(library, item))) {
        return QStringLiteral("Choose Edit to include cursor effects. Copy, Save and dragging use the source MP4 without them.");
    }
    return QStringLiteral("Drag to share the original MP4. Space to preview.");
}

// Repeats the notice in full, because the label may have cut it; without one it tells how to get
// the panel back.
QString QuickAccessView::footerToolTip(const QuickAccessState& state, const CaptureItem& item)
{
    return state.notices().value(item.id, QStringLiteral("Reopen this panel from Vesk → Recent Captures."));
}

// Passes on the capture shown at this moment and does nothing when there is none. For cancelSave
// that may be a different capture from the one being saved, which the state's savingID names.
void QuickAccessView::send(QuickAccessAction action)
{
    const std::optional<CaptureItem> shown = state_.selected();
    if (shown && action_) action_(action, shown);
}

void QuickAccessView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The window's look changed: the symbols and the accent follow it.
    if (event->type() == QEvent::PaletteChange) refresh();
}

// Colours drawn into a pixmap or set on a single button do not follow the palette, so they are
// renewed on each refresh.
void QuickAccessView::restyle()
{
    const QColor accent = Theme::accent(Theme::schemeOf(this));
    savedIcon_->setPixmap(Symbols::pixmap(QStringLiteral("checkmark.circle.fill"), 11, accent, devicePixelRatioF()));
    QPalette cancelColours = cancelSave_->palette();
    cancelColours.setColor(QPalette::ButtonText, accent);
    // This changes the button's palette and not the view's, so changeEvent does not call refresh
    // again.
    cancelSave_->setPalette(cancelColours);
}

// Sets every changing part from the state, whichever signal led here, so it can run at any time
// and repeatedly. Menus are rebuilt on each run, whereas the tile and the share button stay while
// the capture's id is the same.
void QuickAccessView::refresh()
{
    restyle();
    const std::optional<CaptureItem> shown = state_.selected();
    content_->setVisible(shown.has_value());
    if (!shown) {
        // The member must read null afterwards, or the next refresh would ask a deleted tile for
        // its capture.
        delete std::exchange(thumbnail_, nullptr);
        delete share_.data();
        return;
    }
    const CaptureItem& item = *shown;
    const bool video = item.isVideo;
    const int index = state_.index();
    const int count = int(state_.items().size());

    kindIcon_->setPixmap(Symbols::pixmap(video ? QStringLiteral("video") : QStringLiteral("photo"), 12,
                                         palette().color(QPalette::PlaceholderText), devicePixelRatioF()));
    kindIcon_->setProperty("vesk.symbol", video ? QStringLiteral("video") : QStringLiteral("photo"));
    kindText_->setText(video ? QStringLiteral("Recording") : QStringLiteral("Screenshot"));
    // With 5 captures, index 0 disables the newer button and shows "1 / 5", and index 4 disables
    // the older one and shows "5 / 5".
    newer_->setEnabled(index > 0);
    older_->setEnabled(index + 1 < count);
    position_->setText(QStringLiteral("%1 / %2").arg(index + 1).arg(count));
    position_->setAccessibleName(QStringLiteral("Recent captures, %1 of %2").arg(index + 1).arg(count));
    QMenu* positions = position_->pullDownMenu();
    // Clearing deletes the menu's own actions and their connections with them, so repeated
    // refreshes do not pile up handlers.
    positions->clear();
    for (const CaptureItem& entry : state_.items()) {
        const bool current = entry.id == state_.selectedID();
        const QString symbol = current ? QStringLiteral("checkmark") : entry.isVideo ? QStringLiteral("video") : QStringLiteral("photo");
        QAction* choice = positions->addAction(Symbols::icon(symbol), PlainText::label(entry.title));
        choice->setData(entry.id);
        choice->setProperty("vesk.symbol", symbol);
        // The handler keeps a copy of the id, as the entry may have left the list by the time the
        // choice is made; select then ignores it.
        const QUuid id = entry.id;
        connect(choice, &QAction::triggered, this, [this, id] { state_.select(id); });
    }

    // A tile's file path and click handler are fixed when it is made, so another capture needs a
    // new tile. For the same capture setItem is enough, and it reloads only for a new image
    // revision.
    if (!thumbnail_ || thumbnail_->item().id != item.id) {
        delete thumbnail_;
        const QUuid id = item.id;
        thumbnail_ = new QuickAccessThumbnail(item, QDir(library_).filePath(item.filename), [this, id] {
            // The click counts only while the tile's capture is still the selected one, and the
            // record passed on is read afresh from the state.
            const std::optional<CaptureItem> current = state_.selected();
            if (current && current->id == id && action_) action_(QuickAccessAction::preview, current);
        }, tileSlot_);
        tileSlot_->layout()->addWidget(thumbnail_);
    } else {
        thumbnail_->setItem(item);
    }

    title_->setText(item.title);
    title_->setToolTip(PlainText::toolTip(item.title));
    pixelSize_->setText(QStringLiteral("%1 × %2").arg(item.width).arg(item.height));

    edit_->setIcon(Symbols::icon(video ? QStringLiteral("slider.horizontal.3") : QStringLiteral("pencil.tip.crop.circle")));
    // These texts only name the keys in the tooltips; they bind nothing.
    const QString e = keyLabel(Qt::CTRL | Qt::Key_E);
    const QString c = keyLabel(Qt::CTRL | Qt::Key_C);
    const QString s = keyLabel(Qt::CTRL | Qt::Key_S);
    edit_->setToolTip(video ? QStringLiteral("Trim, frame & export · %1").arg(e) : QStringLiteral("Annotate screenshot · %1").arg(e));
    copy_->setToolTip(video ? QStringLiteral("Copy original MP4 · %1").arg(c) : QStringLiteral("Copy image · %1").arg(c));
    save_->setToolTip(video ? QStringLiteral("Save original MP4 · %1").arg(s) : QStringLiteral("Save PNG · %1").arg(s));
    // Disabled while any save runs, also one for another capture, so this button cannot start a
    // second.
    save_->setEnabled(!state_.savingID());

    QMenu* more = more_->pullDownMenu();
    more->clear();
    // Qt shows the part after the tab in the menu's shortcut column, without making it a working
    // shortcut.
    connect(more->addAction(QStringLiteral("Preview\t%1").arg(keyLabel(Qt::Key_Space))), &QAction::triggered, this,
            [this] { send(QuickAccessAction::preview); });
    connect(more->addAction(video ? PlainText::label(QStringLiteral("Edit & export…")) : QStringLiteral("Open annotation editor")), &QAction::triggered,
            this, [this] { send(QuickAccessAction::edit); });
    // The entries depend on the kind of capture: only a screenshot can be pinned.
    if (!video) {
        connect(more->addAction(QStringLiteral("Pin screenshot")), &QAction::triggered, this, [this] { send(QuickAccessAction::pin); });
    }
    connect(more->addAction(QStringLiteral("Show in File Manager")), &QAction::triggered, this,
            [this] { send(QuickAccessAction::reveal); });

    // A running save takes the footer's place for whichever capture is shown, so a notice stays
    // hidden until the save ends. The text tells whether the save belongs to this capture or to
    // another.
    if (const std::optional<QUuid> saving = state_.savingID()) {
        footer_->setCurrentIndex(1);
        savingText_->setText(*saving == item.id ? QStringLiteral("Saving your copy…") : QStringLiteral("Saving another capture…"));
    } else {
        footer_->setCurrentIndex(0);
        hint_->setText(footerText(state_, library_, item));
        // On the row: the label keeps its own tooltip for a text it had to cut.
        hint_->parentWidget()->setToolTip(PlainText::toolTip(footerToolTip(state_, item)));
    }
    // The button carries the id of the capture it was made for. Keeping it while the id matches
    // means that a new notice, for instance, does not destroy a button in use.
    if (!share_ || share_->property("vesk.captureID").toUuid() != item.id) {
        delete share_.data();
        share_ = new CloudShareButton(CloudModel::shared(), item, library_, {}, shareSlot_);
        share_->setObjectName(QStringLiteral("share"));
        share_->setProperty("vesk.captureID", item.id);
        share_->setAutoRaise(true);
        share_->setFocusPolicy(Qt::TabFocus);
        shareSlot_->layout()->addWidget(share_);
    }
}

// Follows the URL in both directions. When the user closes the window, closed() clears the URL and
// leads back here; dismiss then hides a window already closed and sends no signal, so the round
// ends.
void QuickAccessView::followPreview()
{
    const std::optional<QUrl> url = state_.previewURL();
    if (!url) {
        if (preview_) preview_->dismiss();
        return;
    }
    if (!preview_) {
        preview_ = new QuickAccessPreview(nullptr);
        // Set before the window is first shown, because changing the flags of a visible window
        // hides it.
        preview_->setWindowFlag(Qt::WindowStaysOnTopHint);
        AppInterface::shared().apply(preview_);
        connect(preview_, &QuickAccessPreview::closed, this, [this] { state_.setPreviewURL(std::nullopt); });
    }
    const std::optional<CaptureItem> shown = state_.selected();
    // The preview opens on the screen that holds the panel, within the area the desktop leaves
    // free. Without a selected capture it gets an empty title and the file is treated as a
    // picture.
    const QScreen* screen = window()->screen();
    preview_->open(*url, shown ? shown->title : QString(), shown && shown->isVideo, screen ? screen->availableGeometry() : QRect());
}

void QuickAccessView::paintEvent(QPaintEvent*)
{
    const ColorScheme scheme = Theme::schemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The border is 0.75 wide and centred on this path, so an inset of half that, 0.375, keeps its
    // outer edge within the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.375, 0.375, -0.375, -0.375), surfaceRadius, surfaceRadius);
    painter.fillPath(shape, Theme::withAlpha(Theme::surface(scheme), 0.96));
    painter.strokePath(shape, QPen(Theme::border(scheme), 0.75));
}

} // namespace vesk
