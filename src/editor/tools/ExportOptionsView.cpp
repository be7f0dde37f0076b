/*
 * Shows the options of one export and writes each change back to the selection. A control's
 * handler copies the current options, changes one field and passes them to setOptions, whose
 * signal brings control back to showOptions. That fills all controls from the selection with their
 * signals blocked, so a refresh is not taken for user input. The choices live in the selection
 * alone; the view holds a plain pointer to it, so the selection must exist for as long as the
 * controls are used.
 */
#include "editor/tools/ExportOptionsView.h"

#include "editor/tools/ExportSelection.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// The slider moves in steps of 0.05 over 0.1...1.0.
constexpr double qualityStep = 0.05;

// The colour is a palette role and not a fixed value, so the caption follows the palette. Its font
// is 85% of the label's normal size.
QLabel* exportCaption(const QString& text, QWidget* parent)
{
    auto* caption = new QLabel(text, parent);
    caption->setTextFormat(Qt::PlainText);
    caption->setForegroundRole(QPalette::PlaceholderText);
    QFont font = caption->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    caption->setFont(font);
    return caption;
}

// Label and picker arrive without a parent; the row takes them over, so Qt deletes them with it.
// The buddy and the accessible name tie the picker to its label for keyboard and screen reader
// users.
QWidget* pickerRow(QLabel* label, QComboBox* picker, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    label->setParent(row);
    label->setBuddy(picker);
    picker->setParent(row);
    picker->setAccessibleName(label->text());
    layout->addWidget(label);
    layout->addWidget(picker, 1);
    return row;
}

} // namespace

// Members are initialised in the order the class declares them. `qualityRow_` must stay declared
// before `quality_` and `qualityValue_`, which take it as their parent.
ExportOptionsView::ExportOptionsView(ExportSelection* selection, const QSize& image, QWidget* parent)
    : QWidget(parent)
    , selection_(selection)
    , image_(image)
    , format_(new QComboBox)
    , scale_(new QComboBox)
    , qualityRow_(new QWidget(this))
    , quality_(new QSlider(Qt::Horizontal, qualityRow_))
    , qualityValue_(new QLabel(qualityRow_))
    , size_(exportCaption(QString(), this))
    , jpegNote_(exportCaption(QStringLiteral("Transparent areas become white in JPEG."), this))
{
    setFixedSize(380, 184);
    format_->setObjectName(QStringLiteral("format"));
    for (const ImageExportFormat format : {ImageExportFormat::png, ImageExportFormat::jpeg}) {
        // The enum value is stored as item data, so reading and finding a choice does not depend
        // on the order or the text of the items.
        format_->addItem(pickerLabel(format), int(format));
    }
    scale_->setObjectName(QStringLiteral("scale"));
    for (const ImageExportScale scale : {ImageExportScale::full, ImageExportScale::half, ImageExportScale::quarter}) {
        scale_->addItem(pickerLabel(scale), int(scale));
    }
    quality_->setObjectName(QStringLiteral("quality"));
    // A slider holds whole numbers, so it counts steps: 2 stands for 0.10, 18 for 0.90 and 20 for
    // 1.00.
    quality_->setRange(2, 20);
    quality_->setAccessibleName(QStringLiteral("Quality"));
    qualityValue_->setFixedWidth(40);
    qualityValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* formatLabel = new QLabel(QStringLiteral("Format"));
    auto* scaleLabel = new QLabel(QStringLiteral("Size"));
    auto* qualityLabel = new QLabel(QStringLiteral("Quality"), qualityRow_);
    // The controls of the three rows start at one edge.
    const int labelWidth = std::max({formatLabel->sizeHint().width(), scaleLabel->sizeHint().width(), qualityLabel->sizeHint().width()});
    for (QLabel* label : {formatLabel, scaleLabel, qualityLabel}) label->setFixedWidth(labelWidth);
    auto* qualityLayout = new QHBoxLayout(qualityRow_);
    qualityLayout->setContentsMargins(0, 0, 0, 0);
    qualityLayout->addWidget(qualityLabel);
    qualityLayout->addWidget(quality_, 1);
    qualityLayout->addWidget(qualityValue_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(pickerRow(formatLabel, format_, this));
    layout->addWidget(pickerRow(scaleLabel, scale_, this));
    layout->addWidget(qualityRow_);
    layout->addWidget(size_);
    layout->addWidget(jpegNote_);
    layout->addStretch(1);

    // The selection sends no signal for the values it was created with, so the first display has
    // to be asked for.
    showOptions();
    connect(selection_, &ExportSelection::optionsChanged, this, &ExportOptionsView::showOptions);
    connect(format_, &QComboBox::currentIndexChanged, this, [this] {
        const auto format = ImageExportFormat(format_->currentData().toInt());
        // Without this check, a choice equal to the current format would still send formatChanged.
        if (format == selection_->options().format) return;
        ImageExportOptions options = selection_->options();
        options.format = format;
        selection_->setOptions(options);
        // Sent after the selection has changed, so a listener that reads the selection finds the
        // new format.
        Q_EMIT formatChanged(format);
    });
    // No comparison is needed here, because setOptions ignores equal options and nothing else is
    // sent.
    connect(scale_, &QComboBox::currentIndexChanged, this, [this] {
        ImageExportOptions options = selection_->options();
        options.scale = ImageExportScale(scale_->currentData().toInt());
        selection_->setOptions(options);
    });
    // Only a move of the slider sets the quality: a default between two steps stays as it is until then.
    connect(quality_, &QSlider::valueChanged, this, [this](int position) {
        ImageExportOptions options = selection_->options();
        options.jpegQuality = position * qualityStep;
        selection_->setOptions(options);
    });
}

QString ExportOptionsView::qualityText(double quality)
{
    // 0.876 gives "88%". A quality that is not finite shows as 0%, because it has no defined
    // conversion to an integer.
    return QStringLiteral("%1%").arg(std::isfinite(quality) ? qint64(std::round(quality * 100)) : 0);
}

void ExportOptionsView::showOptions()
{
    // This reference points into the selection. With the signals below blocked, filling the
    // controls cannot run a handler that replaces the options while they are being read.
    const ImageExportOptions& options = selection_->options();
    const bool jpeg = options.format == ImageExportFormat::jpeg;
    const QSignalBlocker formatBlocker(format_);
    const QSignalBlocker scaleBlocker(scale_);
    const QSignalBlocker qualityBlocker(quality_);
    format_->setCurrentIndex(format_->findData(int(options.format)));
    scale_->setCurrentIndex(scale_->findData(int(options.scale)));
    // The nearest step is for display only: 0.92 / 0.05 = 18.4 puts the slider at 18, while the
    // text beside it still says 92%. A quality that is not finite leaves the slider where it is.
    if (std::isfinite(options.jpegQuality)) quality_->setValue(int(std::lround(options.jpegQuality / qualityStep)));
    qualityValue_->setText(qualityText(options.jpegQuality));
    qualityRow_->setVisible(jpeg);
    jpegNote_->setVisible(jpeg);
    const QSize written = options.dimensions(image_);
    size_->setText(QStringLiteral("%1 × %2 px · Your library original stays unchanged.").arg(written.width()).arg(written.height()));
}

} // namespace vesk
