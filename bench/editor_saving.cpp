// Opening and saving a 48-megapixel capture in the image editor, the way the application does it and the way
// it was done on the main thread before, side by side:
//   open     the window on screen, and the picture in it (the capture has an editable project beside it)
//   done     closing with nothing changed
//   save     closing after one mark: the wall time until the library has it, and the longest time the main
//            thread did not answer (a timer due every 5 ms measures the gaps between its ticks)
//   import   the same picture as a PNG file handed to Vesk: the longest main-thread stall until it is in the library
//            and painted in the editor the import opens, and how long that editor shows no picture
//   paste    the same PNG file pasted, and a card copied: the longest main-thread stall until done
//   capture  the same picture as a new capture: the longest main-thread stall until it is in the library
//   bench_editor_saving [width height]      8000 × 6000 by default
#include "app/FeatureHooks.h"
#include "editor/canvas/CanvasScrollView.h"
#include "editor/canvas/EditorCanvas.h"
#include "editor/canvas/EditorWindow.h"
#include "editor/document/EditorDocument.h"
#include "editor/document/EditorProject.h"
#include "library/AppModel.h"
#include "library/Files.h"
#include "library/ImageTools.h"
#include "library/InBackground.h"
#include "library/LibraryStore.h"
#include "platform/ImageInput.h"
#include "platform/Platform.h"
#include "platform/ProcessMemory.h"
#include "platform/UserDefaults.h"

#include "Measure.h"
#include "support/AwaitTask.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace vesk;

namespace {

// A photo-like picture: soft gradients with grain, which PNG cannot shrink much.
QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(5);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int grain = int(random.bounded(24u)) - 12;
            const int r = std::clamp(60 + 150 * x / width + grain, 0, 255);
            const int g = std::clamp(90 + 120 * y / height + grain, 0, 255);
            const int b = std::clamp(200 - 100 * (x + y) / (width + height) + grain, 0, 255);
            row[x] = qRgb(r, g, b);
        }
    }
    return image;
}

Annotation arrow()
{
    Annotation mark;
    mark.id = QUuid::createUuid();
    mark.tool = EditTool::arrow;
    mark.start = QPointF(400, 400);
    mark.end = QPointF(2400, 1600);
    mark.width = 12;
    return mark;
}

void settle()
{
    for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
}

// What closing an edited editor did before: render, encode and write on the main thread.
void saveOnTheMainThread(EditorDocument& document, AppModel& model)
{
    const EditorDocument::Content content = document.content();
    const std::optional<QImage> framed = EditorDocument::framedPicture(content);
    EditorProject project;
    project.basePNG = ImageTools::png(content.base);
    project.annotations = content.annotations;
    project.background = content.framing.background;
    project.padding = content.framing.padding;
    project.radius = content.framing.radius;
    project.shadow = content.framing.shadow;
    test::awaitTask(model.updateImage(document.item(), framed->size(), ImageTools::png(*framed), project.encode()));
}

// What adding a picture did before: its PNG made and committed on the main thread (to a library of its own).
void addOnTheMainThread(LibraryStore& store, const QImage& picture)
{
    CaptureItem item;
    item.id = QUuid::createUuid();
    item.filename = item.idText() + QStringLiteral(".png");
    item.width = picture.width();
    item.height = picture.height();
    store.commit({item}, {LibraryStore::Change::data(item.filename, ImageTools::png(picture))}, false);
}

// Opens a capture as the application's edit command does: the window is on screen already, the picture is
// read off the main thread and handed to it.
QCoro::Task<> openInEditor(EditorWindow& window, CaptureItem item, QString picturePath, QString projectPath)
{
    auto reading = [picturePath, projectPath] { return EditorDocument::read(picturePath, projectPath); };
    QCoro::Task<EditorDocument::Opened> read = inBackground(std::move(reading), &EditorDocument::fileThreads());
    EditorDocument::Opened opened = co_await std::move(read);
    window.open(std::make_shared<EditorDocument>(std::move(opened), std::move(item), nullptr));
}

// The longest main-thread stall while the task runs to its end.
template<typename T>
double stallUntilDone(QCoro::Task<T> task)
{
    bool finished = false;
    auto run = [&]() -> QCoro::Task<> {
        co_await task;
        finished = true;
    };
    QCoro::Task<> running = run();
    return bench::longestStall([&] { return finished; });
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ProcessMemory::configure();
    Platform::installDefaults();
    installFeatureHooks();
    ImageInput::raiseAllocationLimit();
    const int width = argc > 2 ? std::max(100, std::atoi(argv[1])) : 8000;
    const int height = argc > 2 ? std::max(100, std::atoi(argv[2])) : 6000;

    QTemporaryDir root(QDir::temp().filePath(QStringLiteral("bench-editor-saving-XXXXXX")));
    UserDefaults defaults(root.filePath(QStringLiteral("defaults.json")));
    AppModel model(root.filePath(QStringLiteral("Library")), defaults);
    model.recognizeCapture = [](QImage) -> QCoro::Task<QString> { co_return QString(); };
    // A capture saved once from the editor: its picture and its editable project.
    const QImage picture = photo(width, height);
    const CaptureItem item = test::awaitTask(model.add(picture, QStringLiteral("Photo"), false, std::nullopt));
    const QString picturePath = Files::join(model.library(), item.filename);
    const QString projectPath = Files::join(model.library(), item.idText() + QStringLiteral(".vesk"));
    {
        EditorDocument document(QImageReader(picturePath).read(), item, projectPath, nullptr);
        document.setBackground(QStringLiteral("Mint"));
        saveOnTheMainThread(document, model);
    }
    const CaptureItem saved = model.items().front();
    std::printf("%d × %d capture: picture %.0f MB, project %.0f MB\n\n", width, height,
                double(QFileInfo(picturePath).size()) / 1e6, double(QFileInfo(projectPath).size()) / 1e6);
    std::printf("%-44s %12s %12s\n", "", "before", "now");

    // Open: before, the library picture and then the project's base were decoded on the main thread, and
    // the window came up with the picture.
    double beforeOpen = 0;
    {
        QElapsedTimer timer;
        timer.start();
        auto document = std::make_shared<EditorDocument>(QImageReader(picturePath).read(), saved, projectPath, nullptr);
        EditorWindow window(document, &model, true);
        settle();
        beforeOpen = double(timer.nsecsElapsed()) / 1e6;
    }
    double shown = 0;
    double pictureShown = 0;
    double openStall = 0;
    {
        QElapsedTimer timer;
        timer.start();
        EditorWindow window(saved.title, &model);
        window.bringToFront();
        settle();
        shown = double(timer.nsecsElapsed()) / 1e6;
        QCoro::Task<> opening = openInEditor(window, saved, picturePath, projectPath);
        openStall = stallUntilDone(std::move(opening));
        settle();
        pictureShown = double(timer.nsecsElapsed()) / 1e6;
    }
    std::printf("%-44s %9.0f ms %9.0f ms\n", "open: window shown", beforeOpen, shown);
    std::printf("%-44s %9.0f ms %9.0f ms\n", "open: picture shown", beforeOpen, pictureShown);
    std::printf("%-44s %9.0f ms %9.0f ms\n", "open: longest main-thread stall", beforeOpen, openStall);

    // Done with nothing changed: before, a whole save.
    auto document = std::make_shared<EditorDocument>(QImageReader(picturePath).read(), saved, projectPath, nullptr);
    const bench::Cost beforeDone = bench::measure(RUSAGE_SELF, [&] { saveOnTheMainThread(*document, model); });
    EditorWindow window(document, &model, true);
    settle();
    const bench::Cost done = bench::measure(RUSAGE_SELF, [&] {
        if (!window.close()) std::printf("the unchanged editor did not close at once\n");
    });
    std::printf("%-44s %9.0f ms %9.0f ms\n", "done, nothing changed", beforeDone.wall, done.wall);

    // Done after one mark.
    document->add(arrow());
    const bench::Cost beforeSave = bench::measure(RUSAGE_SELF, [&] { saveOnTheMainThread(*document, model); });
    document->add(arrow());
    window.show();
    settle();
    QElapsedTimer timer;
    timer.start();
    const double cpu = bench::cpuMs();
    double saveStall = 0;
    if (window.close()) {
        std::printf("the edited editor closed without saving\n");
    } else {
        saveStall = bench::longestStall([&] { return !window.isVisible(); });
    }
    std::printf("%-44s %9.0f ms %9.0f ms\n", "done after one mark: saved (wall)", beforeSave.wall, double(timer.nsecsElapsed()) / 1e6);
    std::printf("%-44s %9.0f ms %9.0f ms\n", "done after one mark: CPU", beforeSave.cpu, bench::cpuMs() - cpu);
    std::printf("%-44s %9.0f ms %9.0f ms\n", "done after one mark: longest main-thread stall", beforeSave.wall, saveStall);

    // A PNG handed to Vesk and a new capture: before, decoded, encoded and committed on the main thread.
    LibraryStore scratch(root.filePath(QStringLiteral("Before")));
    scratch.load();
    const bench::Cost beforeImport = bench::measure(RUSAGE_SELF, [&] {
        const auto read = ImageInput::readNative(QFile::encodeName(picturePath));
        if (!read) std::printf("the picture did not read back\n");
        else addOnTheMainThread(scratch, *read);
    });
    // The import opens its editor, as the application's edit hook does, and the stall lasts until the picture
    // is painted in it.
    std::unique_ptr<EditorWindow> importEditor;
    bool importShown = false;
    QElapsedTimer sinceShown;
    model.onEdit = [&](const CaptureItem& added) {
        importEditor = std::make_unique<EditorWindow>(added.title, &model);
        importEditor->bringToFront();
        const QString path = Files::join(model.library(), added.filename);
        const QString project = Files::join(model.library(), added.idText() + QStringLiteral(".vesk"));
        [](EditorWindow& window, CaptureItem item, QString path, QString project, bool& shown,
           QElapsedTimer& since) -> QCoro::Task<> {
            QCoro::Task<> opening = openInEditor(window, std::move(item), std::move(path), std::move(project));
            co_await std::move(opening);
            shown = true;
            since.start();
        }(*importEditor, added, path, project, importShown, sinceShown);
    };
    model.addImageFiles({QUrl::fromLocalFile(picturePath)});
    // How long the opened editor shows no picture: the canvas asks for it at its own scale.
    std::optional<double> pictureAfter;
    const double importStall = bench::longestStall([&] {
        if (importShown && !pictureAfter) {
            const EditorCanvas* canvas = importEditor->canvasView()->canvas();
            const double scale = std::min(canvas->imageScale() * canvas->devicePixelRatioF(), 1.0);
            if (importEditor->document().renderAnnotations(std::nullopt, scale, std::nullopt)) pictureAfter = double(sinceShown.elapsed());
        }
        return !model.saving() && pictureAfter && sinceShown.elapsed() > 300;
    });
    model.onEdit = nullptr;
    importEditor.reset();
    std::printf("%-44s %9.0f ms %9.0f ms\n", "import a PNG file, its editor: longest stall", beforeImport.wall, importStall);
    std::printf("%-44s %12s %9.0f ms\n", "import: its editor without the picture", "", pictureAfter.value_or(0));
    // Pasting the PNG file and copying a card: before, the picture was decoded on the main thread.
    const bench::Cost beforeRead = bench::measure(RUSAGE_SELF, [&] {
        if (!ImageInput::readNative(QFile::encodeName(picturePath))) std::printf("the picture did not read back\n");
    });
    auto* copiedFile = new QMimeData;
    copiedFile->setUrls({QUrl::fromLocalFile(picturePath)});
    QGuiApplication::clipboard()->setMimeData(copiedFile);
    model.pasteImage();
    const double pasteStall = bench::longestStall([&] { return !model.saving(); });
    std::printf("%-44s %9.0f ms %9.0f ms\n", "paste a PNG file: longest main-thread stall", beforeRead.wall, pasteStall);
    model.setStatus(QString());
    model.copy(saved);
    const double copyStall = bench::longestStall([&] { return model.status() == QStringLiteral("Copied to clipboard."); });
    std::printf("%-44s %9.0f ms %9.0f ms\n", "copy a card: longest main-thread stall", beforeRead.wall, copyStall);
    const bench::Cost beforeCapture = bench::measure(RUSAGE_SELF, [&] { addOnTheMainThread(scratch, picture); });
    const double captureStall = stallUntilDone(model.add(picture, QStringLiteral("Capture"), false, std::nullopt));
    std::printf("%-44s %9.0f ms %9.0f ms\n", "add a capture: longest main-thread stall", beforeCapture.wall, captureStall);
    return 0;
}
