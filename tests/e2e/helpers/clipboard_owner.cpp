// Holds a PNG picture on the X clipboard, as another application would after a copy, until it is ended.
// Usage: clipboard_owner <file.png>; prints "READY" once the clipboard is owned.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) return 1;
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), file.readAll());
    QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    std::printf("READY\n");
    std::fflush(stdout);
    return app.exec();
}
