/*
 * Builds the inspector's canvas sections and ties them to the document. Control flows one way: a
 * user's action calls the document or the view state, and refresh later copies their values back
 * into the widgets. The widgets therefore hold no truth of their own, and refresh has to run after
 * a change for it to show. The document and the view state are held by reference and must outlive
 * this widget. Edits to the backdrop, frame and shadow take an undo checkpoint here before they
 * write a value, while resizing, rotating and flipping are single calls to the document.
 */
#include "editor/views/CanvasDetails.h"

#include "editor/document/EditorDocument.h"
#include "editor/views/BackdropTile.h"
#include "editor/views/EditorViewState.h"
#include "editor/views/InspectorParts.h"
#include "library/CapturePresentation.h"
#include "styles/CaptureStyles.h"
#include "styles/CaptureStylesSection.h"
#include "ui/Divider.h"
#include "ui/EditorSection.h"
#include "ui/SliderRow.h"
#include "ui/Switch.h"
#include "ui/Symbols.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

const QString noBackdrop = QStringLiteral("None");
const QString customBackdrop = QStringLiteral("Custom image");

// The button shows only a symbol, so the help text doubles as its accessible name.
QPushButton* transformButton(const QString& symbol, const QString& help, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    Symbols::apply(button, symbol);
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

} // namespace

CanvasDetails::CanvasDetails(EditorDocument& doc, EditorViewState& state, QWidget* parent)
    : QWidget(parent)
    , doc_(doc)
    , state_(state)
    , styles_(new CaptureStylesSection(doc, CaptureStyles::shared(), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(styles_);
    layout->addWidget(Divider::make(Qt::Horizontal, this));
    layout->addWidget(new EditorSection(QStringLiteral("Background"), backgroundContent(), this));
    // Kept in a member, unlike the other dividers, because it is hidden together with the frame
    // section.
    frameDivider_ = Divider::make(Qt::Horizontal, this);
    layout->addWidget(frameDivider_);
    frame_ = new EditorSection(QStringLiteral("Frame"), frameContent(), this);
    layout->addWidget(frame_);
    layout->addWidget(Divider::make(Qt::Horizontal, this));
    layout->addWidget(new EditorSection(QStringLiteral("Image size"), sizeContent(), this));
    // Must come last, since it writes to widgets that the three content builders above create.
    refresh();
}

QWidget* CanvasDetails::backgroundContent()
{
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(12);
    for (const QString& name : CapturePresentation::backgrounds()) {
        // The custom image gets no tile; it has a button of its own below the grid.
        if (name == customBackdrop) continue;
        auto* tile = new BackdropTile(name, content);
        // The name is captured by value because the handler outlives the loop variable.
        connect(tile, &BackdropTile::clicked, this, [this, name] { chooseBackdrop(name); });
        // The number of tiles added so far gives the cell, three to a row: with 7 already placed,
        // the next one goes to row 2, column 1, counted from zero.
        grid->addWidget(tile, int(tiles_.size()) / 3, int(tiles_.size()) % 3);
        tiles_.append(tile);
    }
    // Equal stretch keeps the three columns the same width whatever their captions need.
    for (int column = 0; column < 3; ++column) grid->setColumnStretch(column, 1);
    layout->addLayout(grid);

    chooseImage_ = new QPushButton(content);
    Symbols::apply(chooseImage_, QStringLiteral("photo"));
    chooseImage_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(chooseImage_, &QPushButton::clicked, this, [this] { doc_.chooseBackground(); });
    layout->addWidget(chooseImage_);

    useCustomImage_ = new QPushButton(QStringLiteral("Use custom image"), content);
    connect(useCustomImage_, &QPushButton::clicked, this, [this] { chooseBackdrop(customBackdrop); });
    layout->addWidget(useCustomImage_, 0, Qt::AlignLeft);
    return content;
}

QWidget* CanvasDetails::frameContent()
{
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    padding_ = new SliderRow(QStringLiteral("Padding"), 16, 180, 8, QStringLiteral("px"), content);
    corners_ = new SliderRow(QStringLiteral("Corners"), 0, 60, 2, QStringLiteral("px"), content);
    for (SliderRow* row : {padding_, corners_}) {
        // The undo step is taken when the drag starts; the values written during it join that step.
        connect(row, &SliderRow::gestureBegan, this, [this] { doc_.checkpoint(); });
        layout->addWidget(row);
    }
    connect(padding_, &SliderRow::valueEdited, this, [this](double value) { doc_.setPadding(value); });
    connect(corners_, &SliderRow::valueEdited, this, [this](double value) { doc_.setRadius(value); });

    auto* shadowRow = new QHBoxLayout;
    auto* shadowLabel = new QLabel(QStringLiteral("Drop shadow"), content);
    shadowLabel->setTextFormat(Qt::PlainText);
    shadow_ = new Switch(content);
    shadow_->setAccessibleName(QStringLiteral("Drop shadow"));
    connect(shadow_, &Switch::clicked, this, [this](bool on) {
        // A switch has no drag to open the undo step, so the checkpoint is taken here, directly
        // before the change.
        doc_.checkpoint();
        doc_.setShadow(on);
    });
    shadowRow->addWidget(shadowLabel);
    shadowRow->addStretch(1);
    shadowRow->addWidget(shadow_);
    layout->addLayout(shadowRow);
    return content;
}

QWidget* CanvasDetails::sizeContent()
{
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    size_ = InspectorParts::secondaryText(QString(), 12, content);
    layout->addWidget(size_);

    auto* resizeRow = new QHBoxLayout;
    resizeField_ = new QLineEdit(content);
    resizeField_->setPlaceholderText(QStringLiteral("Width"));
    resizeField_->setAccessibleName(QStringLiteral("Resize width in pixels"));
    // Only the user's typing reaches the view state; the field is never filled in for them.
    connect(resizeField_, &QLineEdit::textEdited, this, [this](const QString& text) { state_.setResizeWidth(text); });
    resize_ = new QPushButton(QStringLiteral("Resize"), content);
    connect(resize_, &QPushButton::clicked, this, [this] {
        // The width is read from the view state, not from the field, and parsed again at the
        // click, because the button's enabled state is only as recent as the last refresh. Text
        // that is no whole number does nothing.
        if (const std::optional<qint64> width = parseWholeNumber(state_.resizeWidth())) doc_.resize(*width);
    });
    resizeRow->addWidget(resizeField_, 1);
    resizeRow->addWidget(InspectorParts::secondaryText(QStringLiteral("px"), 0, content));
    resizeRow->addWidget(resize_);
    layout->addLayout(resizeRow);

    auto* transforms = new QHBoxLayout;
    transforms->setSpacing(12);
    rotate_ = transformButton(QStringLiteral("rotate.right"), QStringLiteral("Rotate 90°"), content);
    flipHorizontal_ = transformButton(QStringLiteral("arrow.left.and.right.righttriangle.left.righttriangle.right"),
                                      QStringLiteral("Flip horizontally"), content);
    flipVertical_ = transformButton(QStringLiteral("arrow.up.and.down.righttriangle.up.righttriangle.down"),
                                    QStringLiteral("Flip vertically"), content);
    connect(rotate_, &QPushButton::clicked, this, [this] { doc_.rotate(); });
    // The flag picks the direction: true flips horizontally, false vertically.
    connect(flipHorizontal_, &QPushButton::clicked, this, [this] { doc_.flip(true); });
    connect(flipVertical_, &QPushButton::clicked, this, [this] { doc_.flip(false); });
    transforms->addStretch(1);
    for (QPushButton* button : {rotate_, flipHorizontal_, flipVertical_}) transforms->addWidget(button);
    transforms->addStretch(1);
    layout->addLayout(transforms);

    layout->addWidget(InspectorParts::note(QStringLiteral("Transforms flatten annotations. Undo restores editable layers."), 10, content));
    return content;
}

// Shared by the tiles and the custom image button, so both follow the same undo rule.
void CanvasDetails::chooseBackdrop(const QString& name)
{
    // Choosing the backdrop already shown is no edit: no undo step, and the capture stays unchanged.
    if (doc_.background() == name) return;
    // The checkpoint has to precede the write, so that undoing leads back to the previous
    // backdrop.
    doc_.checkpoint();
    doc_.setBackground(name);
}

// Copies the document and the view state into the widgets. It reads everything afresh, so it can
// be called after any change without knowing what changed.
void CanvasDetails::refresh()
{
    const QString& background = doc_.background();
    // At most the tile with the current name is marked; with a custom image none is, because that
    // backdrop has no tile.
    for (BackdropTile* tile : tiles_) tile->setChecked(tile->name() == background);
    // While an import runs the button is disabled and says so, which keeps a second import from
    // being started with it.
    const bool importing = doc_.importingBackground();
    chooseImage_->setText(importing ? QStringLiteral("Importing…") : QStringLiteral("Choose image…"));
    chooseImage_->setEnabled(!importing);
    // Offered only while the document holds a custom image, so the handler never selects a
    // backdrop without a picture.
    useCustomImage_->setVisible(doc_.customBackground().has_value());

    // Without a backdrop the frame settings are hidden along with their divider, so that two
    // dividers do not meet.
    const bool framed = background != noBackdrop;
    frameDivider_->setVisible(framed);
    frame_->setVisible(framed);
    // These are set even while the section is hidden, so the values are already right when it
    // appears again.
    padding_->setValue(doc_.padding());
    corners_->setValue(doc_.radius());
    shadow_->setChecked(doc_.shadow());

    size_->setText(QStringLiteral("%1 × %2 pixels").arg(doc_.base().width()).arg(doc_.base().height()));
    // Setting a QLineEdit's text moves the cursor to the end and clears its undo history, so it is
    // written only when it differs; otherwise a refresh during typing would disturb the user.
    if (resizeField_->text() != state_.resizeWidth()) resizeField_->setText(state_.resizeWidth());
    // Uses the same parse as the click handler, so the button is enabled for exactly the texts
    // that the handler acts on.
    resize_->setEnabled(parseWholeNumber(state_.resizeWidth()).has_value());
}

// Accepts an optional sign followed by the digits 0 to 9 and nothing else: "640" and "+640" give
// 640, while an empty text, "-", "6.4" and "64 0" give none. Only the form is judged, not whether
// the number suits as a width.
std::optional<qint64> CanvasDetails::parseWholeNumber(const QString& text)
{
    const qsizetype digitsFrom = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')) ? 1 : 0;
    // Catches both the empty text and a lone sign, which the loop below would let through because
    // it has no character to reject.
    if (text.size() == digitsFrom) return std::nullopt;
    // Checked by hand because Qt's conversion is more lenient and ignores surrounding spaces.
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Only digits are left at this point, so a failure means that the number does not fit into 64
    // bits, as with 9223372036854775808.
    if (!ok) return std::nullopt;
    return value;
}

} // namespace vesk
