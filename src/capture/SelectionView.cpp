/*
 * Lets the user mark a rectangle on one display by dragging, by placing an exact size or by
 * picking an offered target, and draws the dim, the outline, the size label and the loupe. Mouse
 * and key handlers only change the drag state, the pointer and the modifier flags; selection()
 * derives the rectangle from these each time, so painting, the label and the final result agree.
 * refresh() follows a change and repaints the affected region. Arithmetic runs in display pixels,
 * results leave in view points. Callbacks may destroy the view, so handlers check that it is still
 * alive before going on.
 */
#include "capture/SelectionView.h"

#include "capture/CaptureMagnifier.h"
#include "capture/CaptureSelectionGeometry.h"
#include "ui/Brand.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace Geometry = CaptureSelectionGeometry;

namespace {

constexpr int maximumExactSide = 32000;

// A whole number as typed in a size field: spaces and tabs around it, an optional sign, then digits only.
// Values beyond the largest side are kept just above it, so long inputs cannot overflow.
std::optional<int> wholePixels(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    bool negative = false;
    if (first < last && (text[first] == u'+' || text[first] == u'-')) {
        negative = text[first] == u'-';
        ++first;
    }
    // A field holding only blanks or only a sign has no digits left here and counts as no number,
    // not as zero.
    if (first == last) return std::nullopt;
    int value = 0;
    for (qsizetype i = first; i < last; ++i) {
        if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
        // Capping after each digit keeps value at 32001 or less before the next multiplication, so
        // the largest intermediate is 320019. Typing 99999 goes from 9999 to 32001, which
        // exactPixels then refuses as too large.
        value = std::min(value * 10 + (text[i].unicode() - u'0'), maximumExactSide + 1);
    }
    return negative ? -value : value;
}

bool finite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Control || key == Qt::Key_Meta
           || key == Qt::Key_AltGr;
}

QColor dimColor()
{
    return QColor::fromRgbF(0, 0, 0, 0.28f);
}

// The dark HUD and its controls, over any still.
QString hudStyle(const QString& background)
{
    return QStringLiteral(
               "QFrame#selectionHud { background-color: %1; border-radius: 14px; }"
               "QFrame#selectionHud QLabel { color: white; }"
               "QFrame#selectionHud QPushButton, QFrame#selectionHud QComboBox {"
               " color: white; background-color: rgba(255, 255, 255, 30); border: 1px solid rgba(255, 255, 255, 45);"
               " border-radius: 6px; padding: 3px 10px; }"
               "QFrame#selectionHud QPushButton:pressed { background-color: rgba(255, 255, 255, 60); }"
               "QFrame#selectionHud QComboBox QAbstractItemView { color: white; background-color: rgb(40, 43, 46);"
               " selection-background-color: rgb(60, 110, 90); }"
               "QFrame#selectionHud QLineEdit { color: white; background-color: rgba(0, 0, 0, 90);"
               " border: 1px solid rgba(255, 255, 255, 45); border-radius: 5px; padding: 2px; }")
        .arg(background);
}

QFont sizedFont(QFont font, int pixelSize, QFont::Weight weight)
{
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

SelectionView::SelectionView(QWidget* parent)
    : QWidget(parent)
    , prompt_(QStringLiteral("Drag to capture · Esc to cancel"))
{
    // Without tracking, moves arrive only while a button is down, and the exact-size rectangle and
    // the loupe could not follow a hovering pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    buildControls();
}

void SelectionView::buildControls()
{
    setAccessibleName(QStringLiteral("Capture area selection"));

    hud_ = new QFrame(this);
    // The selectors in hudStyle match this object name; under another name none of the HUD's rules
    // would apply.
    hud_->setObjectName(QStringLiteral("selectionHud"));
    hud_->setStyleSheet(hudStyle(QStringLiteral("rgba(30, 32, 35, 235)")));
    hud_->setCursor(Qt::ArrowCursor);

    modePicker_ = new QComboBox(hud_);
    // An item's index doubles as the aspect's raw value, both when the R key sets the index and
    // when changeSelectionMode reads it back, so allCases has to stay in raw-value order.
    for (const CaptureAspect aspect : CaptureAspects::allCases) modePicker_->addItem(CaptureAspects::title(aspect));
    // The picker and the Cancel button never take the focus, so Escape, Space and R keep reaching
    // the view after a click on them.
    modePicker_->setFocusPolicy(Qt::NoFocus);
    modePicker_->setAccessibleName(QStringLiteral("Selection aspect ratio or exact size"));
    // activated is sent for a choice by the user, not for setCurrentIndex, which is why the R key
    // calls changeSelectionMode itself.
    connect(modePicker_, &QComboBox::activated, this, [this] { changeSelectionMode(); });

    const QFont fieldFont = sizedFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont), 13, QFont::Normal);
    const auto makeField = [&](const QString& text, const QString& label) {
        // Created without a parent; adding it to sizeRow below hands it to sizeControls_, which
        // then owns it.
        auto* field = new QLineEdit(text);
        field->setAlignment(Qt::AlignCenter);
        field->setFont(fieldFont);
        field->setFixedWidth(64);
        field->setAccessibleName(label);
        // The view sees the field's key presses first and handles Escape and Return in
        // eventFilter.
        field->installEventFilter(this);
        connect(field, &QLineEdit::textEdited, this, [this] { sizeTextChanged(); });
        return field;
    };
    widthField_ = makeField(QStringLiteral("800"), QStringLiteral("Selection width in pixels"));
    heightField_ = makeField(QStringLiteral("600"), QStringLiteral("Selection height in pixels"));

    sizeControls_ = new QWidget(hud_);
    auto* sizeRow = new QHBoxLayout(sizeControls_);
    sizeRow->setContentsMargins(0, 0, 0, 0);
    sizeRow->setSpacing(6);
    sizeRow->addWidget(widthField_);
    sizeRow->addWidget(new QLabel(QStringLiteral("×")));
    sizeRow->addWidget(heightField_);
    sizeRow->addWidget(new QLabel(QStringLiteral("px")));

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), hud_);
    cancel->setFocusPolicy(Qt::NoFocus);
    connect(cancel, &QPushButton::clicked, this, [this] { cancelSelection(); });

    auto* topRow = new QHBoxLayout;
    topRow->setSpacing(10);
    topRow->addWidget(modePicker_, 0, Qt::AlignVCenter);
    topRow->addStretch(1);
    topRow->addWidget(sizeControls_, 0, Qt::AlignVCenter);
    topRow->addWidget(cancel, 0, Qt::AlignVCenter);

    hint_ = new QLabel(hud_);
    hint_->setTextFormat(Qt::PlainText);
    hint_->setWordWrap(true);
    hint_->setFont(sizedFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont), 12, QFont::Normal));
    hint_->setStyleSheet(QStringLiteral("color: rgba(235, 235, 245, 153);")); // secondary text
    // Two text lines at most, because layoutHud gives the HUD a fixed height and a long wrapped
    // prompt must not push beyond it.
    hint_->setMaximumHeight(int(std::ceil(2 * QFontMetricsF(hint_->font()).lineSpacing())));

    controlStack_ = new QVBoxLayout(hud_);
    controlStack_->setContentsMargins(16, 14, 16, 0);
    controlStack_->setSpacing(10);
    controlStack_->addLayout(topRow);
    controlStack_->addWidget(hint_);
    controlStack_->addStretch(1);

    // Both calls need every control above to exist: refreshControls touches the picker, the size
    // row and the hint, and selection() may read the size fields.
    refreshControls();
    layoutHud();
}

// The dimmed copy is dropped so that the next paint builds it from the new still. The background
// changes everywhere, so the whole view is repainted instead of the region refresh() would pick.
void SelectionView::setPreview(const QPixmap& preview)
{
    preview_ = preview;
    dimmedPreview_ = QPixmap();
    update();
}

// These pixels feed only the loupe, so repainting the changing region is enough.
void SelectionView::setPreviewPixels(const QImage& pixels)
{
    previewPixels_ = pixels;
    refresh();
}

void SelectionView::setShowMagnifier(bool show)
{
    showMagnifier_ = show;
    refresh();
}

// Display pixels per view point. selection() multiplies by it to reach pixels and divides by it to
// come back, and the hint's size limits depend on it too.
void SelectionView::setPixelScale(double scale)
{
    pixelScale_ = scale;
    refreshControls();
}

void SelectionView::setPrompt(const QString& prompt)
{
    prompt_ = prompt;
    refreshControls();
}

void SelectionView::setIsFrozen(bool frozen)
{
    isFrozen_ = frozen;
    refreshControls();
}

void SelectionView::setShowsAspectControls(bool shows)
{
    showsAspectControls_ = shows;
    refreshControls();
}

void SelectionView::setDone(std::function<void(std::optional<QRectF>)> done)
{
    done_ = std::move(done);
}

void SelectionView::setTargetProvider(std::function<std::optional<QRectF>(QPointF)> provider)
{
    targetProvider_ = std::move(provider);
    refresh();
}

void SelectionView::setTargetPicked(std::function<void(QPointF)> picked)
{
    targetPicked_ = std::move(picked);
}

// A pinned target wins over every other source in selection() until it is replaced by an empty
// value or clearSelection runs; clearDragState leaves it in place.
void SelectionView::setPinnedTarget(std::optional<QRectF> target)
{
    pinnedTarget_ = target;
    refresh();
}

// The handler is asked after modifier keys and Escape but before Space and R. Answering true ends
// the handling of that key.
void SelectionView::setKeyHandler(std::function<bool(QKeyEvent*)> handler)
{
    keyHandler_ = std::move(handler);
}

// Called before a press, a mode change or a size edit touches the drag state. Having one set also
// lets R change the aspect while start_ is set.
void SelectionView::setSelectionStarted(std::function<void()> started)
{
    selectionStarted_ = std::move(started);
}

void SelectionView::installAccessory(QWidget* view, double height, double width)
{
    // The extra 10 is the stack's spacing between the accessory and the row below it. A 40 point
    // accessory gives 50 here and a HUD 150 points high.
    accessoryHeight_ = height + 10;
    accessoryWidth_ = width;
    // An opaque HUD behind the caller's controls, so they read the same over any still.
    hud_->setStyleSheet(hudStyle(QStringLiteral("rgb(24, 27, 28)")));
    // The HUD becomes the accessory's parent and so its owner.
    view->setParent(hud_);
    view->setFixedHeight(int(std::round(height)));
    controlStack_->insertWidget(0, view);
    layoutHud();
}

QRectF SelectionView::hudFrame() const
{
    return QRectF(hud_->geometry());
}

// Centres the HUD 24 points above the bottom edge. In a view of 1440 × 900 with an accessory width
// of 600 and no accessory height, it is 600 × 100 at x 420, y 776. In a very low view the top
// stops at 8, so the HUD may then run past the bottom instead of the top.
void SelectionView::layoutHud()
{
    const QRectF bounds(rect());
    const double width = std::min(std::max(bounds.width() - 32, 1.0), accessoryWidth_);
    const double height = accessoryHeight_ + 100;
    const double x = bounds.center().x() - width / 2;
    const double y = std::max(bounds.bottom() - height - 24, 8.0);
    hud_->setGeometry(QRectF(x, y, width, height).toRect());
}

void SelectionView::resizeEvent(QResizeEvent*)
{
    layoutHud();
    refreshControls(); // the exact-size hint names this display's limits
}

QString SelectionView::hintText() const
{
    if (!showsAspectControls_) return prompt_;
    if (aspect_ != CaptureAspect::exact)
        return prompt_ + QStringLiteral("\nShift Square · Hold Space to move · R changes aspect");
    if (exactPixels()) {
        return isFrozen_ ? QStringLiteral("Screen frozen · Position the selection, then click.\n"
                                          "Dimensions are display pixels · Esc cancels.")
                         : QStringLiteral("Move the pointer to position your selection, then click. "
                                          "Dimensions are display pixels. Esc cancels.");
    }
    // Cuts off the fraction, since a partly covered pixel does not fit: 1367 points at scale 1.25
    // are 1708.75 pixels and show as 1708. A product that is not finite shows as 0 because it
    // cannot be converted to an integer.
    const auto limit = [this](double points) {
        const double pixels = std::trunc(points * pixelScale_);
        return std::isfinite(pixels) ? QString::number(qint64(pixels)) : QStringLiteral("0");
    };
    return (isFrozen_ ? QStringLiteral("Screen frozen · ") : QString())
           + QStringLiteral("Enter whole pixels that fit this display (up to %1 × %2).")
                 .arg(limit(width()), limit(height()));
}

void SelectionView::refreshControls()
{
    modePicker_->setVisible(showsAspectControls_);
    sizeControls_->setVisible(showsAspectControls_ && aspect_ == CaptureAspect::exact);
    hint_->setText(hintText());
    refresh();
}

// Forgets the drag and any Space move, but keeps the pointer, the modifier flags and the pinned
// target, which are still true when a drag ends.
void SelectionView::clearDragState()
{
    start_.reset();
    end_.reset();
    spaceHeld_ = false;
    moveOrigin_.reset();
    movePointer_.reset();
    movedSelection_.reset();
    dragOffset_ = QPointF();
}

void SelectionView::clearSelection()
{
    clearDragState();
    pinnedTarget_.reset();
    refresh();
}

// An empty value means cancelled. The callers touch no member after this returns, as done_ may
// have closed the view; keep it so.
void SelectionView::finishWith(std::optional<QRectF> rect)
{
    if (done_) done_(rect);
}

// The size typed in the two fields, or nothing when either is not a whole number, lies outside 1
// to 32000 or exceeds the display. With an area 2560 pixels wide, 2560 passes and 2561 does not.
std::optional<QSize> SelectionView::exactPixels() const
{
    const auto width = wholePixels(widthField_->text());
    const auto height = wholePixels(heightField_->text());
    if (!width || !height) return std::nullopt;
    if (*width < 1 || *width > maximumExactSide || *height < 1 || *height > maximumExactSide) return std::nullopt;
    const auto area = Geometry::pixels(QRectF(rect()), pixelScale_);
    if (!area || area->width() < *width || area->height() < *height) return std::nullopt;
    return QSize(*width, *height);
}

// The sources are tried in a fixed order: the pinned target, the target under the pointer, a
// rectangle being moved with Space, the exact size, then the drag from start_ to end_. The result
// is in view points, and empty when there is nothing to choose yet.
std::optional<QRectF> SelectionView::selection() const
{
    if (pinnedTarget_) return pinnedTarget_;
    if (targetProvider_ && pointer_) return targetProvider_(*pointer_);
    if (movedSelection_) return movedSelection_;

    const QRectF bounds(rect());
    if (aspect_ == CaptureAspect::exact) {
        if (const auto size = exactPixels()) {
            // While hovering, the rectangle follows the pointer; once pressed, it follows end_.
            // Over the HUD it vanishes so the controls can be used, except during a press, when it
            // keeps following.
            const std::optional<QPointF> p = end_ ? end_ : pointer_;
            if (p && (start_ || !hudFrame().contains(*p))) {
                if (!Geometry::pixels(bounds, pixelScale_) || !finite(*p)) return std::nullopt;
                return Geometry::fixed(*p, QSizeF(*size), bounds, pixelScale_);
            }
        }
    }

    if (!start_ || !end_) return std::nullopt;
    const std::optional<QSize> ratio = shiftHeld_ ? QSize(1, 1) : CaptureAspects::ratio(aspect_);
    const auto area = Geometry::pixels(bounds, pixelScale_);
    if (!area || !finite(*start_)) return std::nullopt;
    // The start snaps to a whole pixel and is held inside the display before any size is worked
    // out, so the sides come from pixel positions.
    const double sx = std::clamp(Geometry::nearest(start_->x() * pixelScale_), area->left(), area->right());
    const double sy = std::clamp(Geometry::nearest(start_->y() * pixelScale_), area->top(), area->bottom());
    const auto corner = Geometry::point(*end_, *area, pixelScale_);
    if (!corner) return std::nullopt;
    const double dx = corner->x() - sx;
    const double dy = corner->y() - sy;

    double w = std::abs(dx);
    double h = std::abs(dy);
    if (ratio) {
        const double a = ratio->width();
        const double b = ratio->height();
        const double roomX = dx >= 0 ? area->right() - sx : sx - area->left();
        const double roomY = dy >= 0 ? area->bottom() - sy : sy - area->top();
        // A whole factor n keeps both sides whole and the ratio exact. At 16:9, a drag of 500 ×
        // 200 pixels gives max(31.25, 22.2), so n is 31 and the result 496 × 279. With only 200
        // pixels of room below, 22.2 limits it to n 22, or 352 × 198.
        const double n = std::floor(std::min({std::max(w / a, h / b), roomX / a, roomY / b}));
        w = a * n;
        h = b * n;
    }
    // A side shorter than one pixel gives no rectangle, also when a ratio leaves n at 0; the
    // release then clears the drag instead of finishing.
    if (w < 1 || h < 1) return std::nullopt;
    // The corner where the drag began stays fixed. Dragging left from pixel 300 with a width of
    // 100 puts the left edge at 200, which at scale 2 is returned as 100 points.
    const double x = dx >= 0 ? sx : sx - w;
    const double y = dy >= 0 ? sy : sy - h;
    return QRectF(x / pixelScale_, y / pixelScale_, w / pixelScale_, h / pixelScale_);
}

void SelectionView::enterEvent(QEnterEvent* event)
{
    pointer_ = event->position();
    refresh();
}

void SelectionView::leaveEvent(QEvent*)
{
    pointer_.reset();
    refresh();
}

void SelectionView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPointF location = event->position();
    setFocus(Qt::MouseFocusReason);
    if (selectionStarted_) {
        // The callback may delete this view, and the guard turns null then; touching a member
        // without the check would read freed memory.
        const QPointer<SelectionView> self(this);
        selectionStarted_();
        if (!self) return;
    }
    if (targetProvider_) {
        // With a target provider, start_ only notes that a press began here, so the release counts
        // as a pick. The rectangle itself comes from the provider.
        start_ = location;
        pointer_ = location;
        refresh();
        return;
    }
    // No drag begins while the typed size is unusable; the hint is refreshed to name the limits.
    if (aspect_ == CaptureAspect::exact && !exactPixels()) {
        refreshControls();
        return;
    }
    // Clearing first drops the offset a Space move left in the previous drag, which would shift
    // the new end point.
    clearDragState();
    start_ = location;
    end_ = location;
    pointer_ = location;
    shiftHeld_ = event->modifiers().testFlag(Qt::ShiftModifier);
    refresh();
}

void SelectionView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons().testFlag(Qt::LeftButton)) {
        drag(event->position(), event->modifiers());
        return;
    }
    pointer_ = event->position();
    refresh();
}

// Also called by the release, so the last position counts even if no move event reported it. Does
// nothing without a press that was accepted.
void SelectionView::drag(QPointF p, Qt::KeyboardModifiers modifiers)
{
    if (!start_) return;
    if (targetProvider_) {
        pointer_ = p;
        refresh();
        return;
    }
    shiftHeld_ = modifiers.testFlag(Qt::ShiftModifier);
    // Space moves the rectangle as a whole. The travel is measured from where Space went down, not
    // from the previous event, so rounding to pixels does not add up over many moves.
    if (spaceHeld_ && moveOrigin_ && movePointer_ && finite(p - *movePointer_)) {
        const QSizeF size(Geometry::nearest(moveOrigin_->width() * pixelScale_),
                          Geometry::nearest(moveOrigin_->height() * pixelScale_));
        const auto moved = Geometry::fixed(moveOrigin_->topLeft() + (p - *movePointer_), size, QRectF(rect()),
                                           pixelScale_);
        if (moved) {
            // The corners are put back in the drag's own direction, so resizing can go on from the
            // same anchor after Space is let go. With start at 300 and end at 200, a move of 50 to
            // the right gives start 350 and end 250, not the reverse.
            const bool leftward = end_ && end_->x() < start_->x();
            const bool upward = end_ && end_->y() < start_->y();
            start_ = QPointF(leftward ? moved->right() : moved->left(), upward ? moved->bottom() : moved->top());
            end_ = QPointF(leftward ? moved->left() : moved->right(), upward ? moved->top() : moved->bottom());
            movedSelection_ = moved;
            pointer_ = p;
            refresh();
            return;
        }
    }
    end_ = p - dragOffset_;
    pointer_ = p;
    refresh();
}

void SelectionView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    if (!start_) return;
    const QPointF location = event->position();
    if (targetProvider_) {
        const QPointer<SelectionView> self(this);
        // The pick uses the release position, so the user can still slide to another target while
        // holding the button.
        if (targetPicked_) targetPicked_(location);
        if (!self) return;
        start_.reset();
        refresh();
        return;
    }
    drag(location, event->modifiers());
    if (const auto chosen = selection()) {
        finishWith(chosen);
        return;
    }
    clearDragState();
    refresh();
}

void SelectionView::flagsChanged(QKeyEvent* event)
{
    Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool pressed = event->type() == QEvent::KeyPress;
    // The event's own modifier is not reliably part of its state on every platform.
    if (event->key() == Qt::Key_Shift) modifiers.setFlag(Qt::ShiftModifier, pressed);
    if (event->key() == Qt::Key_Alt) modifiers.setFlag(Qt::AltModifier, pressed);
    // Holding Alt hides the loupe, see loupeVisible. Shift takes effect here as well, so the
    // square appears or goes without a mouse move.
    optionHeld_ = modifiers.testFlag(Qt::AltModifier);
    shiftHeld_ = modifiers.testFlag(Qt::ShiftModifier);
    refresh();
}

void SelectionView::keyPressEvent(QKeyEvent* event)
{
    if (isModifierKey(event->key())) return flagsChanged(event);
    // Escape comes before keyHandler_, so a handler cannot swallow the cancel.
    if (event->key() == Qt::Key_Escape) return finishWith(std::nullopt);
    if (keyHandler_) {
        const QPointer<SelectionView> self(this);
        if (keyHandler_(event) || !self) return;
    }
    // Repeats of a held Space are skipped so that the move keeps its first origin. Exact mode
    // needs no such move, as its rectangle already travels with the pointer.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && start_ && aspect_ != CaptureAspect::exact) {
        spaceHeld_ = true;
        moveOrigin_ = selection();
        movePointer_ = pointer_;
        return;
    }
    // During a drag R does nothing unless selectionStarted_ is set, and Ctrl+R goes on to the base
    // class.
    if (event->key() == Qt::Key_R && showsAspectControls_ && (!start_ || selectionStarted_)
        && !event->modifiers().testFlag(Qt::ControlModifier)) {
        modePicker_->setCurrentIndex(CaptureAspects::rawValue(CaptureAspects::cycled(aspect_)));
        changeSelectionMode();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SelectionView::keyReleaseEvent(QKeyEvent* event)
{
    if (isModifierKey(event->key())) return flagsChanged(event);
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        spaceHeld_ = false;
        moveOrigin_.reset();
        movePointer_.reset();
        movedSelection_.reset();
        // When a move is stopped at a display edge, the pointer can be away from the corner.
        // Keeping the gap avoids a jump: with the pointer at 260 and the end at 250 the offset is
        // 10, so a move to 300 puts the end at 290.
        if (pointer_ && end_) dragOffset_ = *pointer_ - *end_;
        refresh();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void SelectionView::changeSelectionMode()
{
    // Set before the callback runs, so that the callback already finds the new mode. An index that
    // matches no aspect falls back to free.
    aspect_ = CaptureAspects::fromRawValue(modePicker_->currentIndex()).value_or(CaptureAspect::free);
    if (selectionStarted_) {
        const QPointer<SelectionView> self(this);
        selectionStarted_();
        if (!self) return;
    }
    clearDragState();
    refreshControls();
    if (aspect_ == CaptureAspect::exact) {
        // refreshControls has shown the size row by now. Selecting the text lets typing replace
        // the old width at once; in the other modes the view takes the focus back for its
        // shortcuts.
        widthField_->setFocus(Qt::OtherFocusReason);
        widthField_->selectAll();
    } else {
        setFocus(Qt::OtherFocusReason);
    }
}

void SelectionView::cancelSelection()
{
    finishWith(std::nullopt);
}

// Each edit renews the hint and the rectangle, as both depend on exactPixels. The drag is dropped
// only when a selectionStarted_ callback is set.
void SelectionView::sizeTextChanged()
{
    if (selectionStarted_) {
        const QPointer<SelectionView> self(this);
        selectionStarted_();
        if (!self) return;
        clearDragState();
    }
    refreshControls();
}

bool SelectionView::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == widthField_ || watched == heightField_) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            finishWith(std::nullopt);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // A usable size moves the focus to the view, ready for placing. With an unusable one
            // the focus stays in the field, and the key is consumed either way.
            if (exactPixels()) setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString SelectionView::sizeLabel(const QRectF& r, double scale)
{
    return QStringLiteral("%1 × %2 px")
        .arg(qint64(Geometry::nearest(r.width() * scale)))
        .arg(qint64(Geometry::nearest(r.height() * scale)));
}

// Above the rectangle when its top is at 38 or more, else below it. A top of 100 gives y 72; a top
// of 20 with the bottom at 500 gives 514, held to 30 above the view's lower edge. The side margin
// of 14 leaves 4 points beyond the plate, which is 10 wider than the text on each side.
QPointF SelectionView::labelOrigin(const QRectF& r, const QSizeF& textSize, const QRectF& bounds)
{
    const double y = r.top() >= 38 ? r.top() - 28 : std::min(r.bottom() + 14, bounds.bottom() - 30);
    const double x = std::max(std::min(bounds.right() - textSize.width() - 14, r.left()), 14.0);
    return QPointF(x, y);
}

// Used by both dynamicRegion and paintEvent, so the repainted area matches the plate that is
// drawn.
SelectionView::Label SelectionView::label(const QRectF& r) const
{
    Label result;
    result.text = sizeLabel(r, pixelScale_);
    result.font = sizedFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont), 12, QFont::Medium);
    const QFontMetricsF metrics(result.font);
    const QSizeF textSize(metrics.horizontalAdvance(result.text), metrics.height());
    result.textRect = QRectF(labelOrigin(r, textSize, QRectF(rect())), textSize);
    result.plate = result.textRect.adjusted(-10, -6, 10, 6);
    return result;
}

// True guarantees that pointer_ has a value; dynamicRegion and paintEvent dereference it on that
// basis.
bool SelectionView::loupeVisible() const
{
    return showMagnifier_ && !optionHeld_ && pointer_ && !previewPixels_.isNull()
           && QRectF(rect()).contains(*pointer_) && !hudFrame().contains(*pointer_);
}

// Has to cover everything paintEvent draws over the background, or traces stay behind when the
// selection moves. The margins allow for the outline, whose 1.5 wide pen reaches 0.75 beyond the
// rectangle, and for smoothed edges.
QRegion SelectionView::dynamicRegion() const
{
    QRegion region;
    if (const auto r = selection()) {
        region += r->adjusted(-2, -2, 2, 2).toAlignedRect();
        region += label(*r).plate.adjusted(-1, -1, 1, 1).toAlignedRect();
    }
    if (loupeVisible()) {
        if (const auto loupe = CaptureMagnifier::layout(previewPixels_.size(), *pointer_, QRectF(rect()), hudFrame()))
            region += loupe->panel.adjusted(-2, -2, 2, 2).toAlignedRect();
    }
    return region;
}

void SelectionView::refresh()
{
    // Only what moved is repainted: what was drawn last time and what is drawn now.
    const QRegion next = dynamicRegion();
    update(shownRegion_ | next);
    shownRegion_ = next;
}

// Built at the first paint that needs it and kept until setPreview, so moving the pointer does not
// blend the whole still again.
const QPixmap& SelectionView::dimmedPreview()
{
    if (dimmedPreview_.isNull() && !preview_.isNull()) {
        dimmedPreview_ = preview_;
        QPainter painter(&dimmedPreview_);
        painter.fillRect(dimmedPreview_.rect(), dimColor());
    }
    return dimmedPreview_;
}

void SelectionView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds(rect());
    const QRectF source(QRectF(preview_.rect()));
    if (!preview_.isNull()) {
        // The still with the dim already applied, drawn with the copy operation.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawPixmap(bounds, dimmedPreview(), source);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        painter.fillRect(bounds, dimColor());
    }

    if (const auto r = selection()) {
        if (preview_.isNull()) {
            // Source mode replaces the dim with full transparency, so the live display shows
            // through undimmed. Painting transparent in the normal mode would change nothing.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(*r, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            painter.save();
            // The whole still is drawn again with only the selection let through, which keeps the
            // bright part aligned with the dimmed one at any scale.
            painter.setClipRect(*r, Qt::IntersectClip);
            painter.drawPixmap(bounds, preview_, source);
            painter.restore();
        }
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(Brand::mint(), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(*r);
        const Label text = label(*r);
        QPainterPath plate;
        plate.addRoundedRect(text.plate, 7, 7);
        painter.fillPath(plate, QColor::fromRgbF(0, 0, 0, 0.88f));
        painter.setFont(text.font);
        painter.setPen(Qt::white);
        painter.drawText(text.textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text.text);
        painter.restore();
    }

    // Drawn last so that the loupe lies above the outline and the size label.
    if (loupeVisible()) CaptureMagnifier::draw(painter, previewPixels_, *pointer_, bounds, hudFrame());
}

} // namespace vesk
