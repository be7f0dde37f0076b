/*
 * Exercises image overlays from the pasteboard to the finished mark. Pasted data or a file URL is
 * picked as input, prepared into an upright PNG asset within the size limits, then added to a
 * document, which places and selects it. Most document tests skip the decoding step and hand in
 * made-up assets, because budgets, opacity and stacking depend only on byte counts and dimensions.
 * A real paste runs as a pixel task, so its result may be read only after the document stops
 * processing. The geometry tests check placement and corner dragging as plain calculations without
 * a document.
 */
#include "EditorFixtures.h"

#include "editor/tools/OverlayGeometry.h"
#include "editor/tools/OverlayImages.h"
#include "library/CancellationError.h"
#include "platform/PlatformError.h"
#include "support/ErrorSentence.h"
#include "support/Eventually.h"

#include <QFile>
#include <QImageWriter>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vesk;
using namespace vesk::testing;

namespace {

const QString tooMany = QStringLiteral("This screenshot already contains too many embedded images. Remove an overlay before adding another.");
// The cancellation probe handed to prepare: answering false lets the work run to its end.
const auto never = [] { return false; };

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The header of a grey TIFF declaring that size; its pixels are never read.
QByteArray declaredTiff(quint32 width, quint32 height)
{
    // The length is given explicitly because the header contains zero bytes; without it the array
    // would stop after the asterisk. The header says little-endian, with the directory starting at
    // byte 8.
    QByteArray bytes("II*\0\x08\0\0\0", 8);
    // Appends the low byte first: 122 in four bytes becomes 7a 00 00 00.
    const auto add = [&bytes](quint32 value, int size) {
        for (int i = 0; i < size; ++i) bytes.append(char((value >> (8 * i)) & 0xff));
    };
    // Each row is tag, field type and value. The strip offset 122 is the end of the file: 8 header
    // bytes, 2 for the entry count, 9 × 12 for the entries and 4 for the next-directory offset.
    const quint32 entries[][3] = {{256, 4, width}, {257, 4, height}, {258, 3, 8},   {259, 3, 1},    {262, 3, 1},
                                  {273, 4, 122},   {277, 3, 1},      {278, 4, 1},   {279, 4, width}};
    add(9, 2);
    for (const auto& entry : entries) {
        add(entry[0], 2);
        add(entry[1], 2);
        add(1, 4);
        // Values of the two-byte type are written as four bytes too. With the low byte first, 8
        // becomes 08 00 00 00, and a reader taking only the first two bytes still gets 8.
        add(entry[2], 4);
    }
    add(0, 4);
    return bytes;
}

// A prepared overlay of a given PNG byte count and picture size; the bytes are never decoded here.
PreparedOverlay prepared(qint64 bytes, int width, int height)
{
    // One bit per pixel keeps large pictures cheap: 3000 × 4000 takes about 1.5 MB instead of 48
    // MB at four bytes per pixel.
    QImage picture(width, height, QImage::Format_Mono);
    picture.fill(0);
    return PreparedOverlay{OverlayAsset{QUuid::createUuid(), QByteArray(bytes, 'x'), width, height}, picture, false};
}

// A mark that already carries an asset, for putting straight into a document as its existing load.
// No picture comes with it.
Annotation overlayMark(qint64 bytes, qint64 width, qint64 height)
{
    Annotation a = mark(EditTool::image, {0, 0}, {10, 10});
    a.overlay = OverlayAsset{QUuid::createUuid(), QByteArray(bytes, 'x'), width, height};
    return a;
}

// The assertion needs a function returning void, and its failure leaves only this helper: the
// calling test carries on with its next line.
void waitForPixelTask(const EditorDocument& doc)
{
    ASSERT_TRUE(test::eventually([&doc] { return !doc.processingPixels(); }));
}

} // namespace

TEST(OverlayBudget, BytesAndPixelsUpToTheLimitExactly)
{
    const auto doc = document();
    // Leaves exactly 100 of the 67,108,864 bytes free, so 101 more are refused and 100 fit. The
    // refused call must leave the list as it was.
    doc->setAnnotations({overlayMark(67'108'864 - 100, 5000, 4000)});
    EXPECT_EQ(test::errorSentence([&] { doc->addOverlay(prepared(101, 10, 10), std::nullopt); }), tooMany);
    EXPECT_EQ(doc->annotations().size(), 1);
    doc->addOverlay(prepared(100, 10, 10), std::nullopt);
    EXPECT_EQ(doc->annotations().size(), 2);

    const auto pixels = document();
    // A second document tests the pixel sum with hardly any bytes in play. 20,000,000 pixels are
    // present; 3000 × 4001 would make 32,003,000 and is refused, 3000 × 4000 makes exactly
    // 32,000,000 and is taken.
    pixels->setAnnotations({overlayMark(10, 5000, 4000)});
    EXPECT_EQ(test::errorSentence([&] { pixels->addOverlay(prepared(10, 3000, 4001), std::nullopt); }), tooMany);
    pixels->addOverlay(prepared(10, 3000, 4000), std::nullopt);
    EXPECT_EQ(pixels->annotations().size(), 2);
}

TEST(Overlays, AddedMarkIsPlacedSelectedAndUndoable)
{
    const auto doc = document(1000, 800);
    PreparedOverlay picture = prepared(10, 2000, 500);
    // Only this flag makes the status line mention the embedded size; an overlay kept at its own
    // size gets the plain sentence.
    picture.resized = true;
    // 2000 × 500 shrinks to 800 × 200. Centred on the point it would span x 590 to 1390 and y -90
    // to 110, so it moves left to x 200 and down to y 0.
    doc->addOverlay(picture, QPointF(990, 10));
    ASSERT_EQ(doc->annotations().size(), 1);
    const Annotation& added = doc->annotations().first();
    EXPECT_EQ(added.tool, EditTool::image);
    EXPECT_EQ(added.opacity, 1.0);
    EXPECT_EQ(added.overlay, picture.asset);
    // Scaled to 80 % of the width and pushed back inside from the top-right corner.
    EXPECT_EQ(added.box(), QRectF(200, 0, 800, 200));
    EXPECT_EQ(doc->tool(), EditTool::select);
    EXPECT_EQ(doc->selectedID(), added.id);
    EXPECT_EQ(doc->info(), QStringLiteral("Image added at 2000 × 500 px to keep editing responsive. Drag to move; use corners to resize."));
    // Adding is a single undo step: one undo takes the mark away again.
    doc->undo();
    EXPECT_TRUE(doc->annotations().isEmpty());
}

TEST(Overlays, PasteboardInput)
{
    QTemporaryDir folder;
    const QUrl one = QUrl::fromLocalFile(folder.filePath(QStringLiteral("a.png")));
    const QUrl two = QUrl::fromLocalFile(folder.filePath(QStringLiteral("b.png")));
    const QByteArray png = QByteArray("png bytes");
    const QByteArray tiff = QByteArray("tiff bytes");

    QMimeData files;
    files.setUrls({one});
    files.setData(QStringLiteral("image/png"), png);
    EXPECT_EQ(OverlayImages::pasteboardInput(files), OverlayInput(one)) << "a file comes first";
    // The PNG data set above is still there, so this also shows that several files do not fall
    // back to the picture data.
    files.setUrls({one, two});
    EXPECT_EQ(OverlayImages::pasteboardInput(files), std::nullopt) << "several files give nothing";

    // A web address is not a local file, so the choice passes on to the picture data instead of
    // ending there.
    QMimeData data;
    data.setUrls({QUrl(QStringLiteral("https://example.invalid/x.png"))});
    data.setData(QStringLiteral("image/tiff"), tiff);
    EXPECT_EQ(OverlayImages::pasteboardInput(data), OverlayInput(tiff)) << "other URLs are no files";
    // The TIFF data stays in place, so both formats are on offer and their order of preference
    // decides.
    data.setData(QStringLiteral("image/png"), png);
    EXPECT_EQ(OverlayImages::pasteboardInput(data), OverlayInput(png)) << "PNG before TIFF";
    EXPECT_EQ(OverlayImages::pasteboardInput(QMimeData()), std::nullopt);
}

TEST(Overlays, PrepareReadsPngTiffAndFiles)
{
    const QImage picture = solidImage(30, 20, Qt::green);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.jpg"));
    picture.save(path, "JPEG");
    // Raw bytes in two formats and a URL of a JPEG file. All must end as the same kind of asset,
    // whatever they came from.
    const OverlayInput inputs[] = {encoded(picture, "PNG"), encoded(picture, "TIFF"), QUrl::fromLocalFile(path)};
    for (const OverlayInput& input : inputs) {
        const PreparedOverlay result = OverlayImages::prepare(input, never);
        EXPECT_EQ(result.image.size(), QSize(30, 20));
        EXPECT_EQ(result.asset.width, 30);
        EXPECT_EQ(result.asset.height, 20);
        EXPECT_FALSE(result.resized);
        // Decoding refuses bytes that do not match the recorded size, so a result here shows that
        // the asset's bytes, width and height agree.
        EXPECT_EQ(OverlayImages::decode(result.asset)->size(), QSize(30, 20)) << "the asset holds a PNG of that size";
    }
}

TEST(Overlays, EmbeddedSizeKeepsWithinThePixelAndSideLimits)
{
    struct Case {
        QSize upright;
        QSize embedded;
    };
    // Two limits apply: 16,000,000 pixels in all and 32,000 on a side. 5000 × 4000 has too many
    // pixels and becomes 4471 × 3577, which is 15,992,767. 40000 × 100 has only 4,000,000 but is
    // too long, so both sides shrink by 0.8. In the last row the height would scale to 0.032 and
    // is held at 1.
    const Case cases[] = {
        {{4000, 4000}, {4000, 4000}},
        {{4001, 4000}, {4000, 3999}},
        {{5000, 4000}, {4471, 3577}},
        {{4000, 5000}, {3577, 4471}},
        {{40000, 100}, {32000, 80}},
        {{100000, 100000}, {4000, 4000}},
        {{1000000, 1}, {32000, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OverlayImages::embeddedSize(c.upright), c.embedded) << c.upright.width() << "x" << c.upright.height();
    }
}

TEST(Overlays, PrepareDecodesAtTheEmbeddedSize)
{
    // Exactly 16,000,000 pixels still counts as within the limit, so the picture keeps its size
    // and is not marked as resized.
    const PreparedOverlay whole = OverlayImages::prepare(encoded(solidImage(4000, 4000), "JPEG"), never);
    EXPECT_FALSE(whole.resized);
    EXPECT_EQ(QSize(int(whole.asset.width), int(whole.asset.height)), QSize(4000, 4000));
    const PreparedOverlay reduced = OverlayImages::prepare(encoded(solidImage(5000, 4000), "JPEG"), never);
    EXPECT_TRUE(reduced.resized);
    EXPECT_EQ(QSize(int(reduced.asset.width), int(reduced.asset.height)), QSize(4471, 3577));
    // The decoded picture must have the same reduced size as the asset; otherwise what is shown
    // and what is stored would differ.
    EXPECT_EQ(reduced.image.size(), QSize(4471, 3577));
}

TEST(Overlays, PrepareEmbedsAnOrientedJpegUpright)
{
    // Stored 40 wide and 20 high, left half red; the tag turns it a quarter clockwise.
    QImage stored = solidImage(40, 20, Qt::blue);
    QPainter(&stored).fillRect(0, 0, 20, 20, Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(stored));

    const PreparedOverlay result = OverlayImages::prepare(bytes, never);
    // Width and height are swapped against the stored 40 × 20, so the recorded size is that of the
    // turned picture.
    EXPECT_EQ(result.asset.width, 20);
    EXPECT_EQ(result.asset.height, 40);
    // The two points lie well away from the colour boundary at y = 20, and the thresholds leave
    // room for the small colour shifts of JPEG compression.
    EXPECT_GT(qRed(result.image.pixel(10, 5)), 200) << "the left half is now on top";
    EXPECT_GT(qBlue(result.image.pixel(10, 35)), 200);
}

TEST(Overlays, PrepareTakesDataUpToTheByteLimitExactly)
{
    QByteArray padded = encoded(solidImage(8, 8, Qt::green), "PNG");
    // A PNG reader stops at the image's end marker, so trailing zeros leave the picture readable
    // and only the total length matters. The padding fills it to the limit exactly.
    padded.append(QByteArray(OverlayImages::byteLimit - padded.size(), '\0'));
    EXPECT_EQ(OverlayImages::prepare(padded, never).asset.width, 8);
    // One byte more tips the same readable picture into refusal.
    padded.append('\0');
    EXPECT_EQ(test::errorSentence([&] { OverlayImages::prepare(padded, never); }), QStringLiteral("Copy an image smaller than 64MB, then paste it here."));
}

TEST(Overlays, PrepareRefusals)
{
    QTemporaryDir folder;
    // The name promises a PNG but the content is text: the refusal has to come from the content,
    // not from the extension.
    const QString text = folder.filePath(QStringLiteral("notes.png"));
    QFile file(text);
    file.open(QIODevice::WriteOnly);
    file.write("just words");
    file.close();
    const QString pipe = folder.filePath(QStringLiteral("pipe.png"));
    // Nothing ever writes to this pipe, so an ordinary blocking open for reading would wait
    // without end. The import has to refuse it as something other than a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    struct Case {
        OverlayInput input;
        std::string sentence;
    };
    // The same unreadable words give different sentences depending on where they came from: a file
    // is said to hold no readable image, while pasted data asks for another copy. 67,108,865 bytes
    // is one more than 64 MiB.
    const Case cases[] = {
        {QUrl(QStringLiteral("https://example.invalid/a.png")), "Choose an image saved on your computer."},
        {QUrl::fromLocalFile(pipe), "Choose a PNG, JPEG, HEIC or TIFF image smaller than 64MB."},
        {QUrl::fromLocalFile(text), "This file does not contain a readable image."},
        {QByteArray("just words"), "Copy an image smaller than 64MB, then paste it here."},
        {QByteArray(67'108'865, 'x'), "Copy an image smaller than 64MB, then paste it here."},
        // A header that declares more than 1,000,000 pixels on a side.
        {declaredTiff(1'000'001, 1), "This image has unsupported dimensions."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(test::errorSentence([&] { OverlayImages::prepare(c.input, never); }).toStdString(), c.sentence);
    }
    // Empty data would be refused anyway, so the exception type shows that cancellation is
    // reported as such and not as a bad picture.
    EXPECT_THROW(OverlayImages::prepare(QByteArray(), [] { return true; }), CancellationError);
    // A file that cannot be opened reports the system's reason.
    EXPECT_THROW(OverlayImages::prepare(QUrl::fromLocalFile(folder.filePath(QStringLiteral("missing.png"))), never), PlatformError);
}

TEST(Overlays, PasteRunsAsAPixelTask)
{
    const auto doc = document(400, 300);
    QMimeData nothing;
    // Data without a picture only sets the status line; no pixel task starts, so there is nothing
    // to wait for.
    doc->pasteOverlay(&nothing, std::nullopt);
    EXPECT_EQ(doc->info(), QStringLiteral("Copy or drop one image to add it as an overlay."));

    QMimeData pasted;
    pasted.setData(QStringLiteral("image/png"), encoded(solidImage(40, 30, Qt::blue), "PNG"));
    doc->pasteOverlay(&pasted, QPointF(100, 100));
    // The flag and the message are set before the paste returns. The next paste relies on that: it
    // finds the document busy and is dropped.
    EXPECT_TRUE(doc->processingPixels());
    EXPECT_EQ(doc->info(), QStringLiteral("Adding image overlay…"));
    doc->pasteOverlay(&pasted, std::nullopt);
    waitForPixelTask(*doc);
    ASSERT_EQ(doc->annotations().size(), 1) << "the paste while the first ran did nothing";
    // A 40 × 30 picture centred on (100, 100) starts at 100 - 20 and 100 - 15.
    EXPECT_EQ(doc->annotations().first().box(), QRectF(80, 85, 40, 30));
    EXPECT_EQ(doc->info(), QStringLiteral("Image added. Drag to move, use corners to resize, or adjust opacity to compare."));
    const auto rendered = doc->renderAnnotations(std::nullopt, 1, std::nullopt);
    EXPECT_EQ(rendered->pixel(100, 100), qRgb(0, 0, 255)) << "the picture is drawn from the cache";
}

TEST(Overlays, Opacity)
{
    const auto doc = document();
    doc->addOverlay(prepared(10, 20, 20), std::nullopt);
    const auto steps = doc->undoStack().size();
    // Works on the overlay just added, which is still selected. The second argument asks for an
    // undo step, but none is recorded when the value stays the same.
    doc->setOverlayOpacity(1, true);
    EXPECT_EQ(doc->undoStack().size(), steps) << "equal to the current (absent counts as 1)";
    // 1.7 is clamped to 1 before the comparison, so it counts as no change.
    doc->setOverlayOpacity(1.7, true);
    EXPECT_EQ(doc->undoStack().size(), steps);
    doc->setOverlayOpacity(-0.2, true);
    EXPECT_EQ(doc->annotations().first().opacity, 0.0);
    EXPECT_EQ(doc->undoStack().size(), steps + 1);
    // Without the undo request the value still changes, but the stack keeps its size.
    doc->setOverlayOpacity(0.5, false);
    EXPECT_EQ(doc->annotations().first().opacity, 0.5);
    EXPECT_EQ(doc->undoStack().size(), steps + 1);
    // A value that is not a number is ignored instead of being clamped, so the last opacity
    // stands.
    doc->setOverlayOpacity(std::numeric_limits<double>::quiet_NaN(), true);
    EXPECT_EQ(doc->annotations().first().opacity, 0.5);
}

TEST(Overlays, ResizeKeepsTheTopLeftCornerAndTheAspect)
{
    const auto doc = document();
    doc->add(mark(EditTool::rectangle, {300, 200}, {100, 100})); // drawn from the bottom-right corner
    doc->setTool(EditTool::select);
    // The argument is the new width. The box is 200 × 100, so 300 wide gives 150 high, measured
    // from its top-left corner although the mark was drawn from the opposite one.
    doc->resizeSelectedResizable(300);
    EXPECT_EQ(doc->annotations().first().box(), QRectF(100, 100, 300, 150));

    const auto steps = doc->undoStack().size();
    doc->resizeSelectedResizable(300);
    EXPECT_EQ(doc->undoStack().size(), steps) << "the same size records no undo step";

    doc->add(mark(EditTool::rectangle, {0, 0}, {1000, 1}));
    doc->setTool(EditTool::select);
    doc->resizeSelectedResizable(500);
    EXPECT_EQ(doc->annotations().last().box(), QRectF(0, 0, 1000, 1)) << "half a pixel high would be too low";
    // One past the largest side of 32,000: the request is refused and the mark stays as it is, not
    // cut down to the limit.
    doc->resizeSelectedResizable(32001);
    EXPECT_EQ(doc->annotations().last().box(), QRectF(0, 0, 1000, 1));
}

TEST(Overlays, StackingOrder)
{
    const auto doc = document();
    doc->add(mark(EditTool::line, {0, 0}, {5, 5}));
    doc->addOverlay(prepared(10, 20, 20), std::nullopt);
    const QUuid overlay = doc->annotations().last().id;
    const auto steps = doc->undoStack().size();
    // True moves the overlay to the end of the list, which is the front, and false to its start.
    // Only a real move records an undo step.
    doc->orderSelectedOverlay(true);
    EXPECT_EQ(doc->undoStack().size(), steps) << "already in front";
    doc->orderSelectedOverlay(false);
    EXPECT_EQ(doc->annotations().first().id, overlay);
    EXPECT_EQ(doc->undoStack().size(), steps + 1);
    doc->orderSelectedOverlay(true);
    EXPECT_EQ(doc->annotations().last().id, overlay);
}

TEST(OverlayGeometry, InitialRectAndCornerResize)
{
    EXPECT_EQ(OverlayGeometry::initialRect({1000, 500}, {1000, 800}, std::nullopt), QRectF(100, 200, 800, 400));
    // The size is again capped at 80 % of the image, 800 × 400. Centred on the point it would
    // start at (550, -150), so it is pushed back to (200, 0).
    EXPECT_EQ(OverlayGeometry::initialRect({1000, 500}, {1000, 800}, QPointF(950, 50)), QRectF(200, 0, 800, 400));
    EXPECT_EQ(OverlayGeometry::initialRect({200, 100}, {1000, 800}, std::nullopt), QRectF(400, 350, 200, 100)) << "never enlarged";

    const QRectF box(100, 100, 200, 100);
    struct Case {
        const char* name;
        OverlayCorner corner;
        QPointF point;
        bool keepAspect;
        QRectF expected;
    };
    // The corner opposite the dragged one stays put: for the top left that is (300, 200), so a
    // drag to (50, 40) gives 250 × 160. With the aspect kept, the drag is projected onto the
    // diagonal: (300 × 200 + 50 × 100) / (200² + 100²) = 1.3, hence 260 × 130. Sides stay between
    // 1 and 32,000, and a point that is not finite leaves the box alone.
    const Case cases[] = {
        {"free", OverlayCorner::bottomRight, {400, 250}, false, {100, 100, 300, 150}},
        {"aspect kept", OverlayCorner::bottomRight, {400, 150}, true, {100, 100, 260, 130}},
        {"past the anchor", OverlayCorner::bottomRight, {50, 50}, false, {100, 100, 1, 1}},
        {"top left", OverlayCorner::topLeft, {50, 40}, false, {50, 40, 250, 160}},
        {"top right", OverlayCorner::topRight, {350, 80}, false, {100, 80, 250, 120}},
        {"bottom left", OverlayCorner::bottomLeft, {90, 230}, false, {90, 100, 210, 130}},
        {"at most 32000", OverlayCorner::bottomRight, {1e9, 150}, false, {100, 100, 32000, 50}},
        {"point not finite", OverlayCorner::bottomRight, {NAN, 150}, false, box},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OverlayGeometry::resized(box, c.corner, c.point, c.keepAspect), c.expected) << c.name;
    }
    // A box without width has no aspect or diagonal to work with and comes back unchanged.
    EXPECT_EQ(OverlayGeometry::resized(QRectF(0, 0, 0, 10), OverlayCorner::topLeft, {5, 5}, false), QRectF(0, 0, 0, 10));
}
