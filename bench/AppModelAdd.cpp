// Time of AppModel::add for a 2560 × 1440 screenshot on libraries of 1,000 and 10,000 records, from the call
// until items holds the new list (recognition excluded), split into PNG encoding, commit and the rest.
#include "app/FeatureHooks.h"
#include "library/AppModel.h"
#include "library/Files.h"
#include "library/ImageTools.h"
#include "library/LibraryStore.h"
#include "library/UuidText.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vesk;

namespace {

// Window chrome, panels and lines of text: what a screenshot of an application looks like.
QImage screenshot(int seed)
{
    QImage image(2560, 1440, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(246, 246, 248));
    QPainter painter(&image);
    painter.fillRect(0, 0, 2560, 56, QColor(40, 44, 52));
    painter.fillRect(0, 56, 420, 1384, QColor(232, 234, 238));
    QFont font(QStringLiteral("DejaVu Sans"), 13);
    painter.setFont(font);
    for (int line = 0; line < 60; ++line) {
        painter.setPen(QColor(30 + line % 5 * 20, 30, 60));
        painter.drawText(460, 100 + line * 22, QStringLiteral("Row %1 of the report: invoice %2, total %3.00 EUR, status pending review")
                                                    .arg(line).arg(seed * 1000 + line).arg(line * 17));
        painter.drawText(30, 100 + line * 22, QStringLiteral("Sidebar entry %1").arg(line));
    }
    for (int card = 0; card < 12; ++card) {
        painter.fillRect(1900 + card % 3 * 210, 120 + card / 3 * 260, 190, 230, QColor::fromHsv(card * 30, 90, 230));
    }
    return image;
}

QList<CaptureItem> records(int count)
{
    QList<CaptureItem> items;
    items.reserve(count);
    const QString text = QStringLiteral("Recognized words of a typical capture. ").repeated(26); // about 1 KB
    for (int index = 0; index < count; ++index) {
        CaptureItem item;
        item.id = QUuid::createUuid();
        item.title = QStringLiteral("Screenshot");
        item.filename = item.idText() + QStringLiteral(".png");
        item.created = 700000000 + index;
        item.width = 2560;
        item.height = 1440;
        item.recognizedText = text;
        items.append(item);
    }
    return items;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void measure(int librarySize)
{
    QTemporaryDir root(QDir::temp().filePath(QStringLiteral("bench-app-model-XXXXXX")));
    const QString library = root.filePath(QStringLiteral("Library"));
    Files::createPrivateDirectories(library);
    Files::writeAtomically(Files::join(library, QStringLiteral("library.json")), CaptureItem::encodeIndex(records(librarySize)));
    UserDefaults defaults(root.filePath(QStringLiteral("defaults.json")));
    AppModel model(library, defaults);
    model.recognizeCapture = nullptr; // recognition is not part of add's time on the main thread

    const int runs = 5;
    std::vector<double> total, png, commit;
    for (int run = 0; run < runs; ++run) {
        const QImage image = screenshot(run);
        QElapsedTimer timer;
        timer.start();
        model.add(image, QStringLiteral("Screenshot"), false, std::nullopt);
        total.push_back(timer.nsecsElapsed() / 1e6);

        timer.restart();
        const QByteArray bytes = ImageTools::png(image);
        png.push_back(timer.nsecsElapsed() / 1e6);

        // The same commit again, on the store alone: a new record with its PNG in front of the list.
        CaptureItem item = model.items().first();
        item.id = QUuid::createUuid();
        item.filename = item.idText() + QStringLiteral(".png");
        QList<CaptureItem> next{item};
        next.append(model.items());
        timer.restart();
        model.store().commit(next, {LibraryStore::Change::data(item.filename, bytes)}, false);
        commit.push_back(timer.nsecsElapsed() / 1e6);
        // Keep the model's list in step with the index, as the model's own commit would.
        model.setItems(next);
    }
    const double t = median(total), p = median(png), c = median(commit);
    std::printf("add 2560x1440 into %5d records: total %7.1f ms = PNG %7.1f ms + commit %7.1f ms + rest %6.1f ms"
                " (median of %d)\n", librarySize, t, p, c, t - p - c, runs);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    Platform::installDefaults();
    installFeatureHooks();
    for (int size : {1000, 10000}) measure(size);
    return 0;
}
