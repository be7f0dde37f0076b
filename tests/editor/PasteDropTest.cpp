/*
 * Drives pasting and dropping through a real canvas, from clipboard or drag data to the overlay
 * mark in the document. Whether paste is offered depends on the kind of data and on the document
 * being idle; the picture itself is read later, by a pixel task. Tests therefore wait for the mark
 * to appear before they look at it. The system clipboard is shared by the whole process, so the
 * fixture empties it after each test.
 */
#include "CanvasFixtures.h"

#include "platform/Platform.h"
#include "support/Eventually.h"
#include "support/FakeClipboard.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::testing;
using vesk::test::eventually;

namespace {

// The caller has to pass the result on to an owner: the clipboard takes it over when it is set,
// and the drop helper wraps it in a smart pointer.
QMimeData* pngData(const QImage& image)
{
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), pngBytes(image));
    return data;
}

// Only builds URLs, so the paths need not exist unless the test goes on to import them.
QMimeData* fileData(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

class PasteDrop : public ::testing::Test {
protected:
    void TearDown() override { QGuiApplication::clipboard()->clear(); }

    EditorCanvas& canvas() { return rig.canvas(); }
    // A copy of the first image mark, or nothing while the import has not landed yet, which makes
    // it fit for polling.
    std::optional<Annotation> overlay() const
    {
        for (const Annotation& mark : rig.doc->annotations()) {
            if (mark.tool == EditTool::image) return mark;
        }
        return std::nullopt;
    }
    // Drops the data at an image point; answers whether the canvas took it.
    bool drop(QMimeData* data, QPointF imagePoint)
    {
        // The drop event does not own its data. It is deleted when this helper returns, while an
        // accepted import may still be running, so the canvas must have taken what it needs by
        // then.
        const std::unique_ptr<QMimeData> owned(data);
        const QPointF at = canvas().viewPoint(imagePoint);
        // Qt delivers a drop to the widget that took the drag's entry.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&canvas(), &enter);
        QDropEvent event(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&canvas(), &event);
        return event.isAccepted();
    }

    CanvasRig rig{std::shared_ptr<EditorDocument>(document(1000, 600))};
    QTemporaryDir folder;
};

} // namespace

TEST_F(PasteDrop, PasteIsEnabledForOnePictureWhileNoPixelTaskRuns)
{
    auto* clipboard = QGuiApplication::clipboard();
    // Data is made by a function because the clipboard takes ownership of each object. The three
    // TIFF bytes are no readable picture and two files cannot be pasted, yet both rows enable the
    // command: reading and counting are left to the paste itself.
    const struct {
        const char* name;
        std::function<QMimeData*()> data;
        bool enabled;
    } cases[] = {
        {"text", [] { auto* d = new QMimeData; d->setText(QStringLiteral("words")); return d; }, false},
        {"png", [] { return pngData(solidImage(40, 30, Qt::red)); }, true},
        {"tiff", [] { auto* d = new QMimeData; d->setData(QStringLiteral("image/tiff"), QByteArray("II*")); return d; }, true},
        {"two files", [] { return fileData({QStringLiteral("/tmp/a.png"), QStringLiteral("/tmp/b.png")}); }, true},
        {"web address", [] { auto* d = new QMimeData; d->setUrls({QUrl(QStringLiteral("https://example.com/a.png"))}); return d; }, false},
    };
    for (const auto& c : cases) {
        clipboard->setMimeData(c.data());
        EXPECT_EQ(canvas().canPaste(), c.enabled) << c.name;
    }
    clipboard->setMimeData(pngData(solidImage(40, 30, Qt::red)));
    rig.doc->setProcessingPixels(true);
    EXPECT_FALSE(canvas().canPaste()) << "while pixels are processed";
    rig.doc->setProcessingPixels(false);
}

TEST_F(PasteDrop, PasteAddsTheClipboardPictureAndSeveralFilesAreRefusedWithTheSentence)
{
    auto* clipboard = QGuiApplication::clipboard();
    // Neither file exists. The refusal for several files comes before any attempt to open one.
    clipboard->setMimeData(fileData({folder.filePath(QStringLiteral("a.png")), folder.filePath(QStringLiteral("b.png"))}));
    canvas().paste();
    EXPECT_EQ(rig.doc->info(), QStringLiteral("Copy or drop one image to add it as an overlay."));

    clipboard->setMimeData(pngData(solidImage(40, 30, Qt::red)));
    canvas().paste();
    // The import ends after paste has returned, so the mark has to be waited for. On a timeout the
    // status line tells why.
    ASSERT_TRUE(eventually([&] { return overlay().has_value(); })) << rig.doc->info().toStdString();
    EXPECT_EQ(overlay()->box().size(), QSizeF(40, 30));
}

TEST_F(PasteDrop, PasteTakesThisProcesssOwnCopyFromThePlatformClipboard)
{
    // Under X11 the copy is held by an owner thread of its own, not by Qt: asking Qt would fetch it over X.
    const auto copied = std::make_shared<test::FakeClipboard>();
    copied->setPng(pngBytes(solidImage(40, 30, Qt::green)));
    Platform::setClipboard(copied);
    const bool enabled = canvas().canPaste();
    canvas().paste();
    // The fake replaces the clipboard for every user of the platform layer, so it is removed
    // before anything is checked. The import then completes without it.
    Platform::setClipboard(nullptr);
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(eventually([&] { return overlay().has_value(); })) << rig.doc->info().toStdString();
    EXPECT_EQ(overlay()->box().size(), QSizeF(40, 30));
}

TEST_F(PasteDrop, ADropIsCentredWhereItFellInImagePixels)
{
    const QString file = folder.filePath(QStringLiteral("drop.png"));
    ASSERT_TRUE(solidImage(40, 30, Qt::blue).save(file));
    EXPECT_TRUE(drop(fileData({file}), {300, 200}));
    EXPECT_TRUE(rig.doc->processingPixels()) << "the import runs after the drop returned";
    EXPECT_FALSE(drop(pngData(solidImage(10, 10)), {100, 100})) << "refused while the first import runs";
    // Waits for the end of the task as well as for the mark. Otherwise the next drop could be
    // refused because the document is busy, and not because it holds several files.
    ASSERT_TRUE(eventually([&] { return overlay().has_value() && !rig.doc->processingPixels(); }));
    EXPECT_EQ(overlay()->box().center(), QPointF(300, 200));
    EXPECT_EQ(rig.doc->annotations().size(), 1);

    EXPECT_FALSE(drop(fileData({file, file + QStringLiteral("2")}), {100, 100})) << "several files are refused quietly";
    auto* text = new QMimeData;
    text->setText(QStringLiteral("words"));
    // The entry event alone decides here: a widget that does not accept it is not offered the
    // drop. The event leaves its data with the test, hence the delete below.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas(), &enter);
    EXPECT_FALSE(enter.isAccepted()) << "text is not droppable";
    delete text;
}
