/*
 * Exporting is followed here from options to bytes to a file on disk. Encoding is tested alone
 * first, by decoding the bytes again and checking size, colour and alpha, and then the proposed
 * file name and the options view, whose controls write into a shared selection. The fixture tests
 * run the whole path: a fake save panel supplies the location, the options can change while it is
 * open, and the result is read back from a temporary folder. The last test writes bytes directly,
 * to see what a failed write leaves behind.
 */
#include "EditorFixtures.h"

#include "editor/tools/ExportOptionsView.h"
#include "editor/tools/ExportSelection.h"
#include "editor/tools/ImageExporter.h"
#include "library/Files.h"
#include "library/ProposedFileName.h"
#include "platform/Platform.h"
#include "support/AwaitTask.h"
#include "support/ErrorSentence.h"
#include "support/FakeFilePanels.h"
#include "support/SmallDisk.h"

#include <QComboBox>
#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using namespace vesk::testing;

namespace {

// The format is recognised from the bytes themselves. Bytes that do not decode give a null image,
// whose size matches no expected one.
QImage decodedExport(const QByteArray& bytes)
{
    return QImage::fromData(bytes);
}

ImageExportOptions exportOptions(ImageExportFormat format, ImageExportScale scale, double quality = 0.9)
{
    return ImageExportOptions{format, scale, quality};
}

// Each test gets its own folder and its own fake panels. The fake is installed for the whole
// process, so it must be taken out again afterwards or it would reach later tests.
class ImageExportPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test writes to a folder
        // that was never created.
        ASSERT_TRUE(folder.isValid());
        Platform::setFilePanels(panels);
    }
    void TearDown() override { Platform::setFilePanels(nullptr); }

    // Waits for the export task to finish. The result is the written path, or nothing when the
    // panel was cancelled.
    std::optional<QString> present(const QImage& image, const QString& title, const ImageExportOptions& defaults)
    {
        return test::awaitTask(ImageExporter::present(image, title, defaults));
    }

    QTemporaryDir folder;
    // Shared with the platform layer: a test sets the answer here before presenting and reads the
    // panel's final name and suffixes here afterwards.
    std::shared_ptr<test::FakeFilePanels> panels = std::make_shared<test::FakeFilePanels>();
};

} // namespace

TEST(ImageExport, WrittenSizePerScale)
{
    struct Case {
        QSize image;
        ImageExportScale scale;
        QSize written;
    };
    // Each side is rounded to the nearest pixel by itself: a quarter of 601 is 150.25 and gives
    // 150, half of 3 × 5 is 1.5 × 2.5 and gives 2 × 3. A side never falls below 1, though a
    // quarter of 1 would round to 0.
    const Case cases[] = {
        {{1000, 601}, ImageExportScale::full, {1000, 601}},
        {{1000, 601}, ImageExportScale::half, {500, 301}}, // 300.5 goes up
        {{1000, 601}, ImageExportScale::quarter, {250, 150}},
        {{3, 5}, ImageExportScale::half, {2, 3}},
        {{1, 1}, ImageExportScale::quarter, {1, 1}},
    };
    for (const Case& c : cases) {
        const ImageExportOptions options = exportOptions(ImageExportFormat::png, c.scale);
        // The size computed from the options and the size of the decoded file are both checked, so
        // the two cannot drift apart.
        EXPECT_EQ(options.dimensions(c.image), c.written);
        const QImage written = decodedExport(ImageExporter::encode(solidImage(c.image.width(), c.image.height(), Qt::red), options));
        EXPECT_EQ(written.size(), c.written) << c.image.width() << "x" << c.image.height();
    }
}

TEST(ImageExport, JpegQualityIsClampedAndUsed)
{
    struct Case {
        double given;
        double used;
    };
    // Finite values are clamped to 0.1 to 1. Values that are not finite take the default 0.9
    // instead, so minus infinity does not end at 0.1.
    const Case cases[] = {{0.02, 0.1}, {1.7, 1.0}, {0.55, 0.55}, {NAN, 0.9}, {INFINITY, 0.9}, {-INFINITY, 0.9}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ImageExporter::effectiveQuality(c.given), c.used) << c.given;

    // A noisy picture, so each quality gives other bytes.
    QImage noisy(64, 64, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) noisy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x * 5 + y * 73) % 256));
    }
    const auto jpeg = [&noisy](double quality) {
        return ImageExporter::encode(noisy, exportOptions(ImageExportFormat::jpeg, ImageExportScale::full, quality));
    };
    // Equal bytes show that the clamped value is the one the encoder gets. The final comparison
    // guards the others: if quality were ignored, all of them would pass.
    EXPECT_EQ(jpeg(0.02), jpeg(0.1));
    EXPECT_EQ(jpeg(NAN), jpeg(0.9));
    EXPECT_EQ(jpeg(1.7), jpeg(1.0));
    EXPECT_NE(jpeg(0.1), jpeg(0.9));
}

TEST(ImageExport, TransparencyBecomesWhiteInJpegOnly)
{
    QImage picture = solidImage(20, 10, Qt::transparent);
    // The temporary painter ends with this statement, so the picture is complete before it is
    // encoded. Columns 0 to 9 are blue, the rest stay transparent.
    QPainter(&picture).fillRect(0, 0, 10, 10, Qt::blue);
    const QImage jpeg = decodedExport(ImageExporter::encode(picture, exportOptions(ImageExportFormat::jpeg, ImageExportScale::full, 1)));
    // JPEG is lossy even at quality 1, so its colours are checked against bounds; the PNG below
    // must match exactly.
    EXPECT_GT(qRed(jpeg.pixel(15, 5)), 250);
    EXPECT_GT(qGreen(jpeg.pixel(15, 5)), 250);
    EXPECT_LT(qRed(jpeg.pixel(5, 5)), 10);
    const QImage png = decodedExport(ImageExporter::encode(picture, exportOptions(ImageExportFormat::png, ImageExportScale::full)));
    EXPECT_EQ(qAlpha(png.pixel(15, 5)), 0);
    EXPECT_EQ(png.pixel(5, 5), qRgb(0, 0, 255));
}

TEST(ImageExport, OnlyJpegNeedsABitmapWithinTheLimits)
{
    // Only the width passes 32000; the area is tiny. The limit that stops JPEG is therefore one on
    // the side length, and PNG is written regardless.
    const QImage wide = solidImage(32001, 1, Qt::green);
    EXPECT_EQ(decodedExport(ImageExporter::encode(wide, exportOptions(ImageExportFormat::png, ImageExportScale::full))).width(), 32001);
    EXPECT_EQ(test::errorSentence([&] { ImageExporter::encode(wide, exportOptions(ImageExportFormat::jpeg, ImageExportScale::full)); }),
              QStringLiteral("The image is too large to export."));
}

TEST(ImageExport, ProposedNameIsOneVisibleFile)
{
    const QString long130(130, QLatin1Char('x'));
    // Each thumb is two code points and four UTF-16 units, so the title holds 484 units. The
    // expected name keeps 480 of them, which is 120 whole thumbs: the limit counts visible
    // characters and never cuts through one.
    QString thumbs;
    for (int i = 0; i < 121; ++i) thumbs += QStringLiteral("👍🏽");
    struct Case {
        QString title;
        QString name;
    };
    // Separators, colons and line breaks become hyphens and leading dots are dropped, so
    // `../etc/a:b` gives `-etc-a-b`. A title with nothing left falls back to `Capture`. The dot in
    // `v1.2` is not taken for an extension.
    const Case cases[] = {
        {QStringLiteral("Screenshot"), QStringLiteral("Screenshot.png")},
        {QStringLiteral("Report v1.2"), QStringLiteral("Report v1.2.png")},
        {QStringLiteral("../etc/a:b"), QStringLiteral("-etc-a-b.png")},
        {QStringLiteral("Line\nbreak"), QStringLiteral("Line-break.png")},
        {QStringLiteral("..."), QStringLiteral("Capture.png")},
        {QString(), QStringLiteral("Capture.png")},
        {long130, QString(120, QLatin1Char('x')) + QStringLiteral(".png")},
        {thumbs, thumbs.left(thumbs.size() / 121 * 120) + QStringLiteral(".png")},
    };
    for (const Case& c : cases) EXPECT_EQ(proposedFileName(c.title, QStringLiteral("png")), c.name) << c.title.toStdString();
}

TEST(ImageExport, OptionsAreaShowsAndEditsTheSelection)
{
    ExportSelection selection(exportOptions(ImageExportFormat::png, ImageExportScale::full, 0.9));
    ExportOptionsView view(&selection, QSize(1000, 601));
    QSignalSpy formats(&view, &ExportOptionsView::formatChanged);
    auto* format = view.findChild<QComboBox*>(QStringLiteral("format"));
    auto* scale = view.findChild<QComboBox*>(QStringLiteral("scale"));
    auto* quality = view.findChild<QSlider*>(QStringLiteral("quality"));
    // The controls are looked up by object name, and a renamed one gives a null pointer; this
    // stops the test before it is used.
    ASSERT_TRUE(format && scale && quality);
    EXPECT_EQ(view.size(), QSize(380, 184));
    EXPECT_EQ(format->currentText(), QStringLiteral("PNG · lossless"));
    EXPECT_EQ(scale->itemText(0), QStringLiteral("Full resolution"));
    // Texts of all labels not hidden themselves. The view is never shown, so `isVisible` would be
    // false for each of them, while `isHidden` reports only a label's own state. A label inside a
    // hidden row therefore still counts, which is why the quality row is checked through its
    // parent.
    const auto captions = [&view] {
        QStringList shown;
        for (const QLabel* label : view.findChildren<QLabel*>()) {
            if (!label->isHidden()) shown.append(label->text());
        }
        return shown;
    };
    EXPECT_TRUE(captions().contains(QStringLiteral("1000 × 601 px · Your library original stays unchanged.")));
    EXPECT_TRUE(quality->parentWidget()->isHidden()) << "no quality for PNG";
    EXPECT_TRUE(formats.isEmpty()) << "showing the defaults is no change";

    scale->setCurrentIndex(1);
    EXPECT_EQ(selection.options().scale, ImageExportScale::half);
    EXPECT_TRUE(captions().contains(QStringLiteral("500 × 301 px · Your library original stays unchanged.")));
    format->setCurrentIndex(1);
    // Must hold exactly one entry before `first` is called. The scale change above sent no format
    // signal.
    ASSERT_EQ(formats.size(), 1);
    EXPECT_EQ(formats.first().first().value<ImageExportFormat>(), ImageExportFormat::jpeg);
    EXPECT_FALSE(quality->parentWidget()->isHidden());
    EXPECT_TRUE(captions().contains(QStringLiteral("90%")));
    EXPECT_TRUE(captions().contains(QStringLiteral("Transparent areas become white in JPEG.")));
    // Position 11 gives 0.55, that is 11 twentieths.
    quality->setValue(11);
    EXPECT_DOUBLE_EQ(selection.options().jpegQuality, 0.55);
    EXPECT_TRUE(captions().contains(QStringLiteral("55%")));
    // 62.5 is exact in binary, so this is a true half; rounding to even would give 62.
    EXPECT_EQ(ExportOptionsView::qualityText(0.625), QStringLiteral("63%")) << "halves away from zero";
}

TEST_F(ImageExportPanel, FormatPickerRewritesTheTypedNameAndTheType)
{
    const QString target = folder.filePath(QStringLiteral("Report.png"));
    panels->saveLocation = target;
    // Runs while the panel is open, before the location is returned. The typed name has to be set
    // before the format changes, because that change is what turns `Report.jpg` into `Report.png`.
    panels->whileSaveIsOpen = [this](const FilePanels::SaveRequest& request) {
        EXPECT_EQ(panels->savePanel.name, QStringLiteral("Screenshot.jpg"));
        EXPECT_EQ(panels->savePanel.suffixes, (QStringList{QStringLiteral("jpg"), QStringLiteral("jpeg")}));
        panels->savePanel.name = QStringLiteral("Report.jpg"); // typed by the user
        auto* format = request.options->findChild<QComboBox*>(QStringLiteral("format"));
        format->setCurrentIndex(0);
        request.options->findChild<QComboBox*>(QStringLiteral("scale"))->setCurrentIndex(2);
    };
    const auto written = present(solidImage(400, 200, Qt::blue), QStringLiteral("Screenshot"),
                                 exportOptions(ImageExportFormat::jpeg, ImageExportScale::full));
    EXPECT_EQ(written, target);
    EXPECT_EQ(panels->saveRequests.first().title, QStringLiteral("Export capture"));
    EXPECT_EQ(panels->savePanel.name, QStringLiteral("Report.png"));
    EXPECT_EQ(panels->savePanel.suffixes, QStringList{QStringLiteral("png")});
    // The reader looks into the file's content, so a JPEG under a `.png` name would not pass. A
    // quarter of 400 × 200 gives 100 × 50.
    QImageReader reader(target);
    EXPECT_EQ(reader.format(), QByteArray("png")) << "the format chosen in the panel is written";
    EXPECT_EQ(reader.size(), QSize(100, 50));
}

TEST_F(ImageExportPanel, CancelWritesNothingAndAWriteReplacesTheWholeFile)
{
    // No location stands for a cancelled panel.
    panels->saveLocation.reset();
    EXPECT_EQ(present(solidImage(10, 10), QStringLiteral("Screenshot"), {}), std::nullopt);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());

    const QString target = folder.filePath(QStringLiteral("Screenshot.png"));
    // Far longer than the new export, so overwriting in place without shortening the file would
    // leave a tail and fail the comparison below.
    Files::writeAtomically(target, QByteArray(100'000, 'x'));
    panels->saveLocation = target;
    EXPECT_EQ(present(solidImage(10, 10), QStringLiteral("Screenshot"), {}), target);
    EXPECT_EQ(Files::readAll(target), ImageExporter::encode(solidImage(10, 10), {}));
    // Hidden files are listed too, or a temporary file with a leading dot would go unnoticed.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file is left";
}

// Onto a full disk (a small file system of its own, mounted where the test may), the export says so in the
// system's terms and the file that was there stays whole.
TEST_F(ImageExportPanel, AFullDiskIsSaidAndTheEarlierFileKept)
{
    const test::SmallDisk small(folder.filePath(QStringLiteral("small disk")), "64k");
    // Mounting may not be possible here; then the test is skipped with the reason rather than
    // failed.
    if (!small.mounted()) GTEST_SKIP() << small.reason().toStdString();
    const QString disk = small.path();

    const QString target = Files::join(disk, QStringLiteral("out.png"));
    Files::writeAtomically(target, "the earlier export");
    // 256 KiB is four times the size of the disk. `writeFile` takes finished bytes, so they need
    // not be an image.
    QByteArray noise(256 * 1024, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
    try {
        ImageExporter::writeFile(target, noise);
        // Without this a write that raised no error would let the test pass.
        ADD_FAILURE() << "the write went through";
    } catch (const std::exception& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Could not write %1: the disk is full.").arg(target));
    }
    EXPECT_EQ(Files::readAll(target), QByteArray("the earlier export"));
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.png")});
}
