/*
 * Exercises cropping on the document itself, with no window: typed sizes, keys, aspect changes and
 * the final cut. cropping() builds a document whose pixels encode their position and puts it in
 * the crop tool; key() hands it a key event directly. Until the crop is applied the tests see
 * changes in the selection and the info text; applying replaces the base image, empties the list
 * of marks and leaves the crop tool, and one undo brings back both image and marks.
 */
#include "EditorFixtures.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::testing;

namespace {

const QString badSize = QStringLiteral("Enter a whole pixel size that fits inside the image.");

// Each pixel holds its own coordinates in red and green, so a cut shows where it came from.
QImage coordinateImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        // A channel holds 0 to 255, so coordinates repeat beyond that; the pixel checks below use
        // 200 × 100 images, where each colour is unique.
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, 0));
    }
    return image;
}

std::unique_ptr<EditorDocument> cropping(int width, int height, CropAspect aspect = CropAspect::free)
{
    auto doc = std::make_unique<EditorDocument>(coordinateImage(width, height), captureItem(width, height), std::nullopt, nullptr);
    doc->setCropAspect(aspect);
    doc->selectTool(EditTool::crop);
    return doc;
}

// Returns whether the document took the key. editingText stands for a size field being edited.
bool key(EditorDocument& doc, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool editingText = false)
{
    const QKeyEvent event(QEvent::KeyPress, code, modifiers);
    return doc.handleCropKey(event, editingText);
}

} // namespace

TEST(CropOperations, TypedSizes)
{
    const auto doc = cropping(1200, 760);
    for (const QString& text : {QStringLiteral("  640\n"), QStringLiteral("+640")}) {
        // The crop is reset for each text, or the second pass would start from the first one's
        // result. The left edge is (1200 - 640) / 2 = 280.
        doc->setCropSelection(QRectF(0, 0, 1200, 760));
        EXPECT_TRUE(doc->setCropSize(text, true)) << text.toStdString();
        EXPECT_EQ(doc->cropSelection(), QRectF(280, 0, 640, 760)) << "height and centre kept";
        EXPECT_EQ(doc->info(), QStringLiteral("Adjust the crop, then choose Apply. Enter applies; Escape cancels."));
    }
    for (const QString& text : {QStringLiteral("640px"), QStringLiteral("6.5"), QStringLiteral("0"), QStringLiteral("-5"), QStringLiteral("32001"),
                               QString(), QStringLiteral("99999999999999999999")}) {
        // Clearing the info first proves that the message comes from this call. 32001 and a number
        // too long for 64 bits get the same refusal as text that is not a whole number.
        doc->setInfo(QString());
        EXPECT_FALSE(doc->setCropSize(text, false)) << text.toStdString();
        EXPECT_EQ(doc->info(), badSize);
        EXPECT_EQ(doc->cropSelection(), QRectF(280, 0, 640, 760));
    }

    // Near the right edge the typed size is pulled back inside, not refused.
    doc->setCropSelection(QRectF(1000, 0, 200, 760));
    // Kept about its centre at x = 1100, the crop would run from 800 to 1400; moved back by 200 it
    // ends at 1200.
    EXPECT_TRUE(doc->setCropSize(QStringLiteral("600"), true));
    EXPECT_EQ(doc->cropSelection(), QRectF(600, 0, 600, 760));
}

TEST(CropOperations, TypedSizesFollowTheAspect)
{
    const auto square = cropping(1200, 760, CropAspect::square);
    const auto before = square->cropSelection();
    // 800 fits the width of 1200, but a square of that side needs 800 rows and the image has 760.
    EXPECT_FALSE(square->setCropSize(QStringLiteral("800"), true));
    EXPECT_EQ(square->info(), QStringLiteral("That size exceeds the image’s 1200 × 760 pixels."));
    EXPECT_EQ(square->cropSelection(), before);

    const auto landscape = cropping(1200, 760, CropAspect::landscape);
    // False types the height: 300 × 16 / 9 = 533.3, kept as 533 whole pixels.
    EXPECT_TRUE(landscape->setCropSize(QStringLiteral("300"), false));
    EXPECT_EQ(landscape->cropSelection()->size(), QSizeF(533, 300));

    const auto other = document(100, 100);
    EXPECT_FALSE(other->setCropSize(QStringLiteral("50"), true)) << "only with the crop tool";
}

TEST(CropOperations, Keys)
{
    const auto doc = cropping(200, 100);
    doc->setCropSelection(QRectF(10, 10, 50, 50));
    EXPECT_TRUE(key(*doc, Qt::Key_Right, Qt::ShiftModifier));
    EXPECT_EQ(doc->cropSelection(), QRectF(20, 10, 50, 50));
    // Twenty steps of 10 would go far past the edge; the crop stops at 200 - 50 = 150 with its
    // size unchanged.
    for (int i = 0; i < 20; ++i) key(*doc, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(doc->cropSelection(), QRectF(150, 10, 50, 50)) << "stops flush with the right edge";
    EXPECT_TRUE(key(*doc, Qt::Key_Up));
    EXPECT_EQ(doc->cropSelection(), QRectF(150, 9, 50, 50));

    // Unlike Shift, which makes the step 10 pixels instead of 1, these modifiers make the document
    // decline the key.
    for (Qt::KeyboardModifier modifier : {Qt::AltModifier, Qt::ControlModifier, Qt::MetaModifier}) {
        EXPECT_FALSE(key(*doc, Qt::Key_Left, modifier));
    }
    EXPECT_FALSE(key(*doc, Qt::Key_Return, Qt::NoModifier, true)) << "Return belongs to a size field being edited";
    EXPECT_FALSE(key(*doc, Qt::Key_A));
    EXPECT_EQ(doc->cropSelection(), QRectF(150, 9, 50, 50));

    EXPECT_TRUE(key(*doc, Qt::Key_Escape, Qt::NoModifier, true)) << "Escape works while a field is edited";
    EXPECT_EQ(doc->tool(), EditTool::select);
    EXPECT_FALSE(doc->cropSelection());
    EXPECT_EQ(doc->info(), QStringLiteral("Crop cancelled. Your image is unchanged."));
    EXPECT_FALSE(key(*doc, Qt::Key_Escape)) << "not a crop key outside the crop tool";
}

TEST(CropOperations, ApplyingCutsFlattensAndUndoes)
{
    const auto doc = cropping(200, 100);
    doc->add(mark(EditTool::rectangle, {0, 0}, {10, 10}));
    doc->selectTool(EditTool::crop);
    const auto marks = doc->annotations();
    doc->setCropSelection(QRectF(30, 20, 40, 50));
    // Enter on the number pad arrives with KeypadModifier, which must not count as one of the
    // declined modifiers.
    EXPECT_TRUE(key(*doc, Qt::Key_Enter, Qt::KeypadModifier));
    EXPECT_EQ(doc->base().size(), QSize(40, 50));
    EXPECT_EQ(doc->base().pixel(0, 0), qRgb(30, 20, 0));
    EXPECT_TRUE(doc->annotations().isEmpty());
    EXPECT_EQ(doc->tool(), EditTool::arrow);
    EXPECT_FALSE(doc->cropSelection());
    EXPECT_EQ(doc->info(), QStringLiteral("Cropped to 40 × 50. Undo restores the original."));

    doc->undo();
    EXPECT_EQ(doc->base().size(), QSize(200, 100));
    EXPECT_EQ(doc->annotations(), marks);
}

TEST(CropOperations, ApplyingTheWholeImageKeepsIt)
{
    const auto doc = cropping(200, 100);
    const auto steps = doc->undoStack().size();
    doc->applyCrop();
    EXPECT_EQ(doc->tool(), EditTool::select);
    EXPECT_EQ(doc->undoStack().size(), steps);
    EXPECT_EQ(doc->base().size(), QSize(200, 100));
    EXPECT_EQ(doc->info(), QStringLiteral("The full image is kept."));
}

TEST(CropOperations, AspectReshapesTheCropInsideTheOldOne)
{
    const auto doc = cropping(1000, 800);
    doc->setCropSelection(QRectF(100, 100, 400, 200));
    // The largest square in 400 × 200 has side 200, and 100 + (400 - 200) / 2 = 200 centres it in
    // the old crop.
    doc->setCropAspect(CropAspect::square);
    EXPECT_EQ(doc->cropSelection(), QRectF(200, 100, 200, 200));
}

TEST(CropOperations, CropRoundsOutwardsWithinTheImage)
{
    struct Case {
        QRectF rect;
        std::optional<QRect> cut;
    };
    // Left and top round down, right and bottom round up: in the second row y runs from 10.7 to
    // 11.2, which touches rows 10 and 11, so the cut is 2 high. The third is clipped to 30 × 10.
    const Case cases[] = {
        {{10.2, 10.2, 0.5, 0.5}, QRect(10, 10, 1, 1)},
        {{10.2, 10.7, 0.5, 0.5}, QRect(10, 10, 1, 2)},
        {{-20, 90, 50, 50}, QRect(0, 90, 30, 10)},
        {{500, 500, 10, 10}, std::nullopt},
        {{std::numeric_limits<double>::infinity(), 0, 5, 5}, std::nullopt},
    };
    for (const Case& c : cases) {
        auto doc = std::make_unique<EditorDocument>(coordinateImage(200, 100), captureItem(200, 100), std::nullopt, nullptr);
        doc->crop(c.rect);
        if (!c.cut) {
            EXPECT_EQ(doc->base().size(), QSize(200, 100));
            EXPECT_TRUE(doc->undoStack().isEmpty());
            continue;
        }
        EXPECT_EQ(doc->base().size(), c.cut->size());
        EXPECT_EQ(doc->base().pixel(0, 0), qRgb(c.cut->x(), c.cut->y(), 0));
    }
}
