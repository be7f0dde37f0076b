/*
 * Builds the canvas panel and keeps it in step with the model. A click or an edited slider value
 * goes to change, which edits a copy of the model's options, hands the copy back and then calls
 * refresh; Reset hands over default options directly and refreshes too. In refresh the model is
 * read and the controls are set from it, and the model's own signals lead there as well. The
 * constructor has to create the sliders and switches before its final refresh, which uses them
 * all.
 */
#include "videoeditor/views/RecordingCanvasControls.h"

#include "recording/edit/RecordingCanvasBackground.h"
#include "recording/edit/RecordingCanvasFormat.h"
#include "recording/edit/RecordingCanvasGeometry.h"
#include "ui/Divider.h"
#include "ui/SliderRow.h"
#include "ui/Switch.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "videoeditor/model/VideoEditorModel.h"
#include "videoeditor/views/PanelText.h"
#include "videoeditor/views/VideoEditorStyle.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace vesk {

namespace {

// Half a percentage point as a fraction, so percentText shows each step in full with one decimal:
// 0.085 becomes 8.5%.
constexpr double canvasStep = 0.005;

// Only the word goes through translation; the ratios read the same in each language. A value
// outside the four cases gives an empty title.
QString shapeTitle(RecordingCanvasFormat format)
{
    switch (format) {
    case RecordingCanvasFormat::original: return RecordingCanvasControls::tr("Original");
    case RecordingCanvasFormat::wide: return QStringLiteral("16:9");
    case RecordingCanvasFormat::square: return QStringLiteral("1:1");
    case RecordingCanvasFormat::portrait: return QStringLiteral("9:16");
    }
    return {};
}

// Outline size in pixels. The heights, 13 and 19, have to stay within the 22-pixel band that
// ShapeButton reserves for the icon.
QSizeF shapeIcon(RecordingCanvasFormat format)
{
    switch (format) {
    case RecordingCanvasFormat::wide: return {23, 13};
    case RecordingCanvasFormat::portrait: return {13, 19};
    default: return {23, 19};
    }
}

// Raises the first letter and keeps the rest, so "mint" would become "Mint". An empty text stays
// empty.
QString backgroundName(RecordingCanvasBackground background)
{
    const QString raw = toText(background);
    return raw.left(1).toUpper() + raw.mid(1);
}

} // namespace

// One canvas shape: its outline above its name, framed in the accent while it is the current shape.
class RecordingCanvasControls::ShapeButton : public QAbstractButton {
public:
    ShapeButton(RecordingCanvasFormat format, QWidget* parent)
        : QAbstractButton(parent)
        , format_(format)
    {
        // A button that is not checkable ignores setChecked, and refresh marks the current shape
        // that way.
        setCheckable(true);
        setText(shapeTitle(format));
        setFont(VideoEditorStyle::font(10, QFont::Medium));
        // Reads the title back through text(), so it has to come after setText.
        setAccessibleName(tr("%1 recording shape").arg(text()));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    RecordingCanvasFormat format() const { return format_; }
    // From the top: 10 margin, 22 icon band, 7 gap, one line of text, 10 margin. The painting
    // below repeats these numbers, so change both together. The width is only a hint, as the row
    // stretches the buttons equally.
    QSize sizeHint() const override { return {40, 10 + 22 + 7 + fontMetrics().height() + 10}; }

protected:
    // The current shape follows the model only; a click asks for it.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme scheme = Theme::schemeOf(this);
        const QColor accent = Theme::accent(scheme);
        const QColor foreground = isChecked() ? accent : VideoEditorStyle::secondary(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half of the 1.2 pen width on each side, so the accent border lies inside the widget and
        // is not clipped at its edge.
        const QRectF box = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
        painter.setPen(isChecked() ? QPen(accent, 1.2) : Qt::NoPen);
        painter.setBrush(isChecked() ? Theme::withAlpha(accent, 0.08) : Theme::hover(scheme));
        painter.drawRoundedRect(box, 8, 8);

        const QSizeF icon = shapeIcon(format_);
        // Centres the outline in the 22-pixel band: a height of 13 starts at 14.5, a height of 19
        // at 11.5.
        const QRectF iconRect(QPointF((width() - icon.width()) / 2, 10 + (22 - icon.height()) / 2), icon);
        painter.setPen(QPen(foreground, 1.5));
        painter.setBrush(Qt::NoBrush);
        // Half of the 1.5 pen width, which keeps the stroke within the icon's box.
        painter.drawRoundedRect(iconRect.adjusted(0.75, 0.75, -0.75, -0.75), 2, 2);
        painter.setFont(font());
        painter.drawText(QRectF(0, 10 + 22 + 7, width(), fontMetrics().height()), Qt::AlignCenter, text());
    }

private:
    RecordingCanvasFormat format_;
};

// One background: its gradient, with a check mark while it is the current one.
class RecordingCanvasControls::Swatch : public QAbstractButton {
public:
    Swatch(RecordingCanvasBackground background, QWidget* parent)
        : QAbstractButton(parent)
        , background_(background)
    {
        setCheckable(true);
        setToolTip(backgroundName(background));
        setAccessibleName(tr("%1 recording background").arg(backgroundName(background)));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(35);
    }

    RecordingCanvasBackground background() const { return background_; }
    QSize sizeHint() const override { return {40, 35}; }

protected:
    // QAbstractButton would toggle the check here on a click. Left empty, the mark moves only when
    // refresh sets it.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const std::array<QColor, 2> stops = colors(background_);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        // Only red, green and blue are carried over, so the swatch is painted opaque whatever
        // alpha the colours have.
        gradient.setColorAt(0, QColor::fromRgbF(stops[0].redF(), stops[0].greenF(), stops[0].blueF()));
        gradient.setColorAt(1, QColor::fromRgbF(stops[1].redF(), stops[1].greenF(), stops[1].blueF()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        if (!isChecked()) return;
        // A disc 17 pixels wide around the middle of the swatch, hence the 8.5 on each axis.
        const QRectF mark(QPointF(width() / 2.0 - 8.5, height() / 2.0 - 8.5), QSizeF(17, 17));
        painter.setBrush(Theme::ink());
        painter.drawEllipse(mark);
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        const QPointF c = mark.center();
        // Short stroke down to the right, then the long one up; the points are offsets from the
        // disc's centre.
        painter.drawPolyline(QList<QPointF>{c + QPointF(-4, 0), c + QPointF(-1, 3), c + QPointF(4.5, -3)});
    }

private:
    RecordingCanvasBackground background_;
};

// The shape, background, padding, corner and shadow controls live in settings_, so refresh can
// disable them in one call. The frame switch and Reset stay outside it and remain usable while
// framing is off.
RecordingCanvasControls::RecordingCanvasControls(VideoEditorModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , frameSwitch_(new Switch(this))
    , settings_(new QWidget(this))
    , size_(PanelText::label({}, 11, this, PanelText::Tone::primary, QFont::Medium))
{
    setFixedWidth(310);
    size_->setFont(VideoEditorStyle::monospaced(11, QFont::Medium));
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->addWidget(PanelText::label(tr("Recording canvas"), 14, this, PanelText::Tone::primary, QFont::DemiBold));
    header->addStretch(1);
    frameSwitch_->setAccessibleName(tr("Frame recording"));
    header->addWidget(frameSwitch_);
    layout->addLayout(header);
    layout->addWidget(PanelText::label(tr("Give your screen recording room to breathe. The preview matches your export."),
                                       11, this, PanelText::Tone::secondary, QFont::Normal, true));

    auto* group = new QVBoxLayout(settings_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(16);

    auto* shapeBlock = new QVBoxLayout;
    shapeBlock->setSpacing(8);
    shapeBlock->addWidget(PanelText::label(tr("Shape"), 11, settings_, PanelText::Tone::secondary, QFont::Medium));
    auto* shapeRow = new QHBoxLayout;
    shapeRow->setSpacing(6);
    for (const RecordingCanvasFormat format : recordingCanvasFormats) {
        auto* button = new ShapeButton(format, settings_);
        // Listens to clicked, which setChecked does not emit. With toggled, refresh would call
        // change again through the buttons it has just set. The format is captured by value
        // because the handler outlives the loop variable.
        connect(button, &QAbstractButton::clicked, this, [this, format] {
            change([format](RecordingCanvasOptions& options) { options.format = format; });
        });
        shapes_.append(button);
        shapeRow->addWidget(button, 1);
    }
    shapeBlock->addLayout(shapeRow);
    group->addLayout(shapeBlock);

    auto* backgroundBlock = new QVBoxLayout;
    backgroundBlock->setSpacing(8);
    backgroundBlock->addWidget(PanelText::label(tr("Background"), 11, settings_, PanelText::Tone::secondary, QFont::Medium));
    auto* swatchRow = new QHBoxLayout;
    swatchRow->setSpacing(10);
    for (const RecordingCanvasBackground background : recordingCanvasBackgrounds) {
        auto* swatch = new Swatch(background, settings_);
        connect(swatch, &QAbstractButton::clicked, this, [this, background] {
            change([background](RecordingCanvasOptions& options) { options.background = background; });
        });
        swatches_.append(swatch);
        swatchRow->addWidget(swatch, 1);
    }
    backgroundBlock->addLayout(swatchRow);
    group->addLayout(backgroundBlock);

    // The maxima are fractions, so padding goes up to 18% and corners up to 12%. Both pointers
    // stay unset until here, so nothing before this point may call refresh.
    padding_ = canvasSlider(QStringLiteral("Padding"), 0.18, &RecordingCanvasOptions::padding);
    group->addWidget(padding_);
    corners_ = canvasSlider(QStringLiteral("Corners"), 0.12, &RecordingCanvasOptions::corners);
    group->addWidget(corners_);

    auto* shadowRow = new QHBoxLayout;
    shadowRow->addWidget(PanelText::label(tr("Drop shadow"), 11, settings_));
    shadowRow->addStretch(1);
    shadow_ = new Switch(settings_);
    shadow_->setAccessibleName(tr("Recording drop shadow"));
    shadowRow->addWidget(shadow_);
    group->addLayout(shadowRow);
    layout->addWidget(settings_);

    layout->addWidget(Divider::make(Qt::Horizontal, this));

    auto* footer = new QHBoxLayout;
    auto* readOut = new QVBoxLayout;
    readOut->setSpacing(3);
    readOut->addWidget(size_);
    readOut->addWidget(PanelText::label(tr("Original video stays unchanged"), 10, this, PanelText::Tone::secondary));
    footer->addLayout(readOut);
    footer->addStretch(1);
    auto* reset = new QPushButton(tr("Reset"), this);
    reset->setFlat(true);
    reset->setFont(VideoEditorStyle::font(11));
    reset->setCursor(Qt::PointingHandCursor);
    reset->setAccessibleName(tr("Reset recording canvas"));
    reset->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }")
                             .arg(Theme::accent(Theme::schemeOf(this)).name()));
    footer->addWidget(reset);
    layout->addLayout(footer);

    // The argument is the switch's state after the click. If the model refuses it, the refresh in
    // change puts the switch back.
    connect(frameSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
        change([on](RecordingCanvasOptions& options) { options.enabled = on; });
    });
    connect(shadow_, &QAbstractButton::clicked, this, [this](bool on) {
        change([on](RecordingCanvasOptions& options) { options.shadow = on; });
    });
    // The defaults of a new project: framing off, the original shape on mint, 8% padding, 2.5% corners, a shadow.
    connect(reset, &QPushButton::clicked, this, [this] {
        // Replaces the options as a whole, so it needs no copy to edit and does not pass through
        // change. The refresh that follows shows whatever the model then holds.
        model_.changeCanvas(RecordingCanvasOptions{});
        refresh();
    });
    connect(&model_, &VideoEditorModel::canvasChanged, this, &RecordingCanvasControls::refresh);
    connect(&model_, &VideoEditorModel::loadingChanged, this, &RecordingCanvasControls::refresh);
    refresh();
}

// Rounds to tenths of a percent first, which removes floating-point noise and lets fmod compare
// whole numbers. 0.08 gives 80, divisible by 10, and shows as 8%; 0.025 gives 25 and shows as
// 2.5%.
QString RecordingCanvasControls::percentText(double fraction)
{
    const double tenths = std::round(fraction * 1000);
    const QLocale locale;
    const QString number = std::fmod(tenths, 10) == 0 ? locale.toString(qlonglong(tenths / 10))
                                                       : locale.toString(tenths / 10, 'f', 1);
    return number + QLatin1Char('%');
}

// The pointer to member tells the handler which option to write, so one function serves both
// sliders. The row is made a child of settings_ and is disabled along with it.
SliderRow* RecordingCanvasControls::canvasSlider(const QString& title, double maximum, double RecordingCanvasOptions::*field)
{
    auto* slider = new SliderRow(title, 0, maximum, canvasStep, {}, settings_);
    slider->setValueFormat(&RecordingCanvasControls::percentText);
    slider->slider()->setAccessibleName(tr("Recording %1").arg(title.toLower()));
    // Every value of a drag goes straight to the model; the canvas keeps no gesture.
    connect(slider, &SliderRow::valueEdited, this, [this, field](double value) {
        change([field, value](RecordingCanvasOptions& options) { options.*field = value; });
    });
    return slider;
}

// Each caller edits only its own field, and the copy carries the other options over unchanged. The
// model sees one complete set of options per call.
void RecordingCanvasControls::change(const std::function<void(RecordingCanvasOptions&)>& edit)
{
    RecordingCanvasOptions options = model_.canvas();
    edit(options);
    model_.changeCanvas(options);
    // A refused change shows the model's value again.
    refresh();
}

// Runs after each change made here and on the model's signals, so it has to bear being called
// repeatedly with nothing changed.
void RecordingCanvasControls::refresh()
{
    const RecordingCanvasOptions& options = model_.canvas();
    frameSwitch_->setChecked(options.enabled);
    settings_->setEnabled(options.enabled);
    // Comparing each button with the one current format also clears the previous mark; no button
    // group does that.
    for (ShapeButton* button : std::as_const(shapes_)) button->setChecked(button->format() == options.format);
    for (Swatch* swatch : std::as_const(swatches_)) swatch->setChecked(swatch->background() == options.background);
    padding_->setValue(options.padding);
    corners_->setValue(options.corners);
    shadow_->setChecked(options.shadow);

    // Starts from the recording's own size, so a throw from the geometry leaves a usable value.
    // The geometry's size replaces it only when both construction and size() succeed.
    QSizeF shown = model_.dimensions();
    try {
        shown = RecordingCanvasGeometry(model_.dimensions(), options).size();
    } catch (const std::exception&) {
        // Unknown or unusable sizes show the recording's own.
    }
    // The casts drop any fraction instead of rounding it.
    size_->setText(tr("%1 × %2 px").arg(qlonglong(shown.width())).arg(qlonglong(shown.height())));
}

} // namespace vesk
