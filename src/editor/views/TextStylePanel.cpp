/*
 * Lays out the text style controls and keeps them in step with the document. A control never holds
 * a style of its own: it hands the document a change, and refresh then reads back the style and
 * size that hold and sets the controls from them, so a refused change also undoes the click's
 * visible effect. Changes made elsewhere arrive through the coalescer and end in the same refresh.
 * Tiles, picker entries and alignment switches are matched to enum values by position, so the
 * order of their lists has to follow the enums.
 */
#include "editor/views/TextStylePanel.h"

#include "editor/document/Annotation.h"
#include "editor/document/AnnotationTextDrawing.h"
#include "editor/document/EditorDocument.h"
#include "editor/document/TextAppearanceLook.h"
#include "ui/Divider.h"
#include "ui/HoverPlate.h"
#include "ui/MarkupButtonStyle.h"
#include "ui/NumberField.h"
#include "ui/RefreshCoalescer.h"
#include "ui/Symbols.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace vesk {

namespace {

// The preview's size in real pixels; the tile shows it at half of this, 60 × 32.
constexpr int previewWidth = 120;
constexpr int previewHeight = 64;

// Caption text: small, in the secondary colour.
QLabel* caption(const QString& text, QWidget* parent)
{
    QLabel* label = TextLabel::make(text, 10, QFont::Normal, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QString capitalised(const QString& name)
{
    // Upper-cases the first letter only, so "semibold" becomes "Semibold"; an empty name stays
    // empty.
    return name.left(1).toUpper() + name.mid(1);
}

QString withKey(const QString& label, QKeyCombination key)
{
    // The key is written the platform's way, for example "Italic · Ctrl+I".
    return label + QStringLiteral(" · ") + QKeySequence(key).toString(QKeySequence::NativeText);
}

} // namespace

// The size field accepts the whole range of a double, because the document decides which sizes it
// takes and refresh then puts the valid one back.
TextStylePanel::TextStylePanel(EditorDocument& doc, QWidget* parent)
    : QWidget(parent)
    , doc_(doc)
    , typeface_(new QComboBox(this))
    , weight_(new QComboBox(this))
    , size_(new NumberField(NumberField::Kind::decimal, std::numeric_limits<double>::lowest(),
                            std::numeric_limits<double>::max(), this))
    , refresher_(new RefreshCoalescer([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("textStylePanel"));
    setFixedWidth(376);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    column->addWidget(TextLabel::make(QStringLiteral("Text style"), 14, QFont::DemiBold, this));

    auto* presets = new QGridLayout;
    presets->setHorizontalSpacing(8);
    presets->setVerticalSpacing(8);
    const QList<QString>& names = AnnotationTextStyle::appearanceNames();
    for (int index = 0; index < names.size(); ++index) {
        // The name's position is taken as the enum value, so appearanceNames must list the names
        // in the order of TextAppearance.
        const auto appearance = static_cast<TextAppearance>(index);
        const QString name = capitalised(names[index]);
        auto* plate = new HoverPlate(this, 0.7);
        auto* plateLayout = new QVBoxLayout(plate);
        plateLayout->setContentsMargins(0, 0, 0, 0);
        auto* tile = new QToolButton(plate);
        tile->setObjectName(names[index]);
        tile->setCheckable(true);
        // Without focus of its own, a tile can be clicked while the keyboard focus stays where it
        // was.
        tile->setFocusPolicy(Qt::NoFocus);
        tile->setAccessibleName(tr("%1 text style").arg(name));
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        MarkupButtonStyle::apply(tile);
        // The preview keeps its own colours, so it is a picture on the button rather than its tinted icon.
        auto* stack = new QVBoxLayout(tile);
        stack->setContentsMargins(0, 9, 0, 9);
        stack->setSpacing(5);
        auto* picture = new QLabel(tile);
        picture->setPixmap(QPixmap::fromImage(preview(appearance)));
        picture->setFixedSize(60, 32);
        picture->setScaledContents(true);
        // The picture and the name lie on top of the tile; letting the mouse through makes a click
        // on them a click on the tile.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        stack->addWidget(picture, 0, Qt::AlignHCenter);
        QLabel* label = TextLabel::make(name, 10, QFont::Medium, tile);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        stack->addWidget(label, 0, Qt::AlignHCenter);
        // Adds up the stack's margins, picture, spacing and name, because a tool button's own size
        // hint does not count a layout placed on it. A name 13 pixels high gives 9 + 32 + 5 + 13 +
        // 9 = 68.
        tile->setFixedHeight(9 + 32 + 5 + label->sizeHint().height() + 9);
        tile->setMinimumWidth(10);
        connect(tile, &QToolButton::clicked, this, [this, appearance] {
            doc_.applyTextAppearance(appearance);
            // A checkable tile toggles itself on a click, so clicking the current preset would
            // switch it off; refresh sets it from the document again.
            refresh();
        });
        plateLayout->addWidget(tile);
        // Four tiles to a row: index 3 ends the first row, and index 5 lands in row 1, column 1.
        presets->addWidget(plate, index / 4, index % 4);
        tiles_.append(tile);
        tileNames_.append(label);
    }
    // Equal stretch shares out the width: 376 less two margins of 20 and three gaps of 8 leaves
    // 312, or 78 for each column.
    for (int col = 0; col < 4; ++col) presets->setColumnStretch(col, 1);
    column->addLayout(presets);

    column->addWidget(Divider::make(Qt::Horizontal, this));

    auto* fonts = new QHBoxLayout;
    fonts->setSpacing(12);
    const auto pickerColumn = [this, fonts](const QString& title, QComboBox* picker, const QStringList& items) {
        auto* stack = new QVBoxLayout;
        stack->setSpacing(6);
        stack->addWidget(caption(title, this));
        picker->addItems(items);
        picker->setAccessibleName(title);
        picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        stack->addWidget(picker);
        fonts->addLayout(stack, 1);
    };
    // The entries stand in the order of TextTypeface, since the chosen index is cast to it and
    // refresh sets the index from it.
    pickerColumn(QStringLiteral("Font"), typeface_,
                 {QStringLiteral("System"), QStringLiteral("Rounded"), QStringLiteral("Serif"), QStringLiteral("Mono")});
    QStringList weights;
    for (const QString& name : AnnotationTextStyle::weightNames()) weights.append(capitalised(name));
    pickerColumn(QStringLiteral("Weight"), weight_, weights);
    typeface_->setObjectName(QStringLiteral("fontPicker"));
    weight_->setObjectName(QStringLiteral("weightPicker"));
    // activated is sent for a choice by the user and not for setCurrentIndex, so refresh cannot
    // set off another change.
    connect(typeface_, &QComboBox::activated, this, [this](int index) {
        restyle([index](AnnotationTextStyle& style) { style.typeface = static_cast<TextTypeface>(index); });
    });
    connect(weight_, &QComboBox::activated, this, [this](int index) {
        restyle([index](AnnotationTextStyle& style) { style.weight = static_cast<TextWeight>(index); });
    });
    column->addLayout(fonts);

    auto* sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(12);
    sizeRow->addWidget(TextLabel::make(QStringLiteral("Size"), 12, QFont::Normal, this));
    size_->setObjectName(QStringLiteral("sizeField"));
    size_->setFixedWidth(62);
    size_->setAccessibleName(QStringLiteral("Text size in pixels"));
    connect(size_, &NumberField::committed, this, [this](double size) {
        // The change function does nothing here; only the size is passed on.
        doc_.changeTextStyle([](AnnotationTextStyle&) {}, std::nullopt, size);
        // The document may keep its size (out of range, or not a text box): the field shows what holds.
        refresh();
    });
    sizeRow->addWidget(size_);
    sizeRow->addWidget(caption(QStringLiteral("px"), this));
    sizeRow->addStretch(1);
    // The switches flip the value in the style that the document passes in, not the button's
    // checked state, so a button that is out of step cannot impose its own state.
    italic_ = trait(QStringLiteral("italic"), withKey(QStringLiteral("Italic"), Qt::CTRL | Qt::Key_I),
                    [](AnnotationTextStyle& style) { style.italic = !style.italic; });
    underline_ = trait(QStringLiteral("underline"), withKey(QStringLiteral("Underline"), Qt::CTRL | Qt::Key_U),
                       [](AnnotationTextStyle& style) { style.underline = !style.underline; });
    sizeRow->addWidget(italic_);
    sizeRow->addWidget(underline_);
    column->addLayout(sizeRow);

    auto* alignmentRow = new QHBoxLayout;
    alignmentRow->setSpacing(12);
    alignmentRow->addWidget(TextLabel::make(QStringLiteral("Alignment"), 12, QFont::Normal, this));
    alignmentRow->addStretch(1);
    auto* group = new HoverPlate(this);
    auto* groupRow = new QHBoxLayout(group);
    groupRow->setContentsMargins(3, 3, 3, 3);
    groupRow->setSpacing(3);
    const QList<QString>& alignmentNames = AnnotationTextStyle::alignmentNames();
    for (int index = 0; index < alignmentNames.size(); ++index) {
        const auto alignment = static_cast<TextAlignment>(index);
        QAbstractButton* button = trait(QStringLiteral("text.align") + alignmentNames[index],
                                        QStringLiteral("Align ") + alignmentNames[index],
                                        [alignment](AnnotationTextStyle& style) { style.alignment = alignment; });
        button->setParent(group);
        groupRow->addWidget(button);
        // Appended in enum order, which alignmentSwitch and refresh rely on to find a switch by
        // its value.
        alignments_.append(button);
    }
    alignmentRow->addWidget(group);
    column->addLayout(alignmentRow);

    auto* note = caption(QStringLiteral("Applies to the whole text box. Drag a corner to change line wrapping."), this);
    note->setWordWrap(true);
    column->addWidget(note);

    refresher_->watch(&doc_, &EditorDocument::changed);
    refresh();
}

QImage TextStylePanel::preview(TextAppearance appearance)
{
    QImage image(previewWidth, previewHeight, QImage::Format_RGBA8888_Premultiplied);
    // An image that could not be allocated is null and cannot be painted on, so it is returned as
    // it is.
    if (image.isNull()) return image;
    image.fill(QColor::fromRgbF(0.82f, 0.85f, 0.87f));
    Annotation sample;
    sample.id = QUuid::createUuid();
    sample.tool = EditTool::text;
    // The box runs from 4 to 116 and from 2 to 62, which leaves a margin of 4 pixels at the sides
    // and 2 above and below.
    sample.start = QPointF(4, 2);
    sample.end = QPointF(116, 62);
    sample.ink = TextAppearanceLook::ink(appearance);
    // A text box's width is its size ÷ 5: this is a 32-pixel text.
    sample.width = 6.4;
    sample.text = QStringLiteral("Aa");
    sample.number = 1;
    AnnotationTextStyle style;
    style.typeface = TextTypeface::system;
    style.weight = TextWeight::semibold;
    style.alignment = TextAlignment::center;
    style.appearance = appearance;
    sample.textStyle = style;
    {
        // The painter lives in a block of its own so that it has finished with the image before
        // the image is altered and returned.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        AnnotationTextDrawing::draw(sample, painter);
    }
    // Set after painting, so the coordinates above count real pixels; from here on the 120 × 64
    // pixels measure 60 × 32.
    image.setDevicePixelRatio(2);
    return image;
}

QAbstractButton* TextStylePanel::presetTile(TextAppearance appearance) const
{
    // value gives a null pointer for a position outside the list instead of failing;
    // alignmentSwitch works the same way.
    return tiles_.value(static_cast<int>(appearance));
}

QAbstractButton* TextStylePanel::alignmentSwitch(TextAlignment alignment) const
{
    return alignments_.value(static_cast<int>(alignment));
}

QAbstractButton* TextStylePanel::trait(const QString& symbol, const QString& label,
                                       std::function<void(AnnotationTextStyle&)> change)
{
    auto* button = new QToolButton(this);
    button->setObjectName(symbol);
    Symbols::apply(button, symbol);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(30, 28);
    button->setToolTip(label);
    button->setAccessibleName(label);
    MarkupButtonStyle::apply(button);
    // The function is moved into the connection and lives as long as that does, so it must capture
    // by value whatever it needs, as the alignment switches do.
    connect(button, &QToolButton::clicked, this, [this, change = std::move(change)] { restyle(change); });
    return button;
}

void TextStylePanel::restyle(const std::function<void(AnnotationTextStyle&)>& change)
{
    doc_.changeTextStyle(change, std::nullopt, std::nullopt);
    // A refused change leaves the document as it was; the switches show that, not the click.
    refresh();
}

void TextStylePanel::refresh()
{
    // The style is read once, so all the controls set below describe the same moment. setChecked
    // does not emit clicked, hence setting the switches starts no new change.
    const AnnotationTextStyle style = doc_.currentTextStyle();
    const ColorScheme scheme = Theme::schemeOf(this);
    for (int index = 0; index < tiles_.size(); ++index) {
        const bool current = static_cast<int>(style.appearance) == index;
        tiles_[index]->setChecked(current);
        MarkupButtonStyle::of(tiles_[index])->setSelected(current);
        QPalette text = tileNames_[index]->palette();
        // The name is a label of its own that the tile's style does not paint, so it is given the
        // matching colour by hand. The base colour comes from the active group even when the
        // window is inactive.
        text.setColor(QPalette::WindowText,
                      MarkupButtonStyle::foreground(current, scheme, palette().color(QPalette::Active, QPalette::WindowText)));
        tileNames_[index]->setPalette(text);
    }
    {
        // The blockers keep the pickers silent while their index is set, and end with this block.
        const QSignalBlocker typefaceBlocker(typeface_);
        typeface_->setCurrentIndex(static_cast<int>(style.typeface));
        const QSignalBlocker weightBlocker(weight_);
        weight_->setCurrentIndex(static_cast<int>(style.weight));
    }
    size_->setValue(doc_.currentTextSize());
    const auto show = [](QAbstractButton* button, bool on) {
        button->setChecked(on);
        MarkupButtonStyle::of(button)->setSelected(on);
    };
    show(italic_, style.italic);
    show(underline_, style.underline);
    for (int index = 0; index < alignments_.size(); ++index) show(alignments_[index], static_cast<int>(style.alignment) == index);
}

} // namespace vesk
