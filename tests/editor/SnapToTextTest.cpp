// Snapping highlights to text in a real editor window: choosing the highlighter starts on-device detection
// of the image, and a drag along a printed line then marks that line's words.
#include "EditorFixtures.h"
#include "editor/canvas/CanvasScrollView.h"
#include "editor/canvas/EditorCanvas.h"
#include "editor/canvas/EditorWindow.h"
#include "editor/tools/LocalHighlightDetector.h"
#include "editor/tools/SmartHighlightModel.h"
#include "support/Eventually.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::testing;

namespace {

// Draws two lines far enough apart to be detected separately. The y values 100 and 200 are text
// baselines, so the letters stand above them.
QImage printedLines()
{
    QImage image = solidImage(900, 300);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the text independent of the screen's resolution, which a size in
    // points would not.
    font.setPixelSize(30);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(60, 100, QStringLiteral("Highlight these printed words"));
    painter.drawText(60, 200, QStringLiteral("and leave this line alone"));
    return image;
}

// Takes image coordinates and converts them to the canvas's view. A move has no button of its own
// but reports the left one as held; a release names the left button and reports none held.
void mouse(EditorCanvas& canvas, QEvent::Type type, QPointF image, quint64 time)
{
    const QPointF at = canvas.viewPoint(image);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, canvas.mapToGlobal(at), button, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    event.setTimestamp(time);
    QApplication::sendEvent(&canvas, &event);
}

} // namespace

TEST(SnapToText, TheHighlighterFindsTheLinesOfTheImageAndFollowsThem)
{
    const QImage image = printedLines();
    auto doc = std::make_shared<EditorDocument>(image, captureItem(900, 300), std::nullopt, std::make_shared<LocalHighlightDetector>());
    EditorWindow window(doc, nullptr, false);
    window.show();
    doc->setTool(EditTool::highlight);
    // Detection ends at its own time, so the test polls for the ready state; reading the map
    // earlier would dereference an empty value.
    ASSERT_TRUE(test::eventually([&] { return doc->smartHighlighter().state() == SmartHighlightModel::State::ready; }));
    // A copy, so the expected rectangles stay fixed whatever the drag does to the model.
    const HighlightMap map = *doc->smartHighlighter().map();
    ASSERT_EQ(map.lines.size(), 2);

    // A drag from the second word to the end of the first line marks those words of that line only.
    auto& canvas = *qobject_cast<EditorCanvas*>(window.canvasView()->widget());
    const QRectF line = map.lines[0].rect;
    const QPointF from(map.lines[0].words[1].center());
    // Two pixels inside the line's right edge, so the drag ends on the last word.
    const QPointF to(line.right() - 2, line.center().y());
    mouse(canvas, QEvent::MouseButtonPress, from, 1000);
    mouse(canvas, QEvent::MouseMove, to, 1100);
    mouse(canvas, QEvent::MouseButtonRelease, to, 1200);
    ASSERT_EQ(doc->annotations().size(), 1);
    const Annotation& mark = doc->annotations().front();
    EXPECT_EQ(mark.tool, EditTool::highlight);
    ASSERT_TRUE(mark.highlightRects);
    const QList<QRectF> rects = mark.effectiveHighlightRects();
    ASSERT_EQ(rects.size(), 1);
    // The highlight begins 2 pixels left of the second word. Had the first word been taken in, the
    // left edge would lie a whole word further left.
    EXPECT_NEAR(rects[0].left(), map.lines[0].words[1].left() - 2, 0.5);
    EXPECT_LT(rects[0].bottom(), map.lines[1].rect.top());
}
