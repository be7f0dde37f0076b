// Reads the picture on the X clipboard, as another application pasting it would, and writes it as PNG.
// Usage: clipboard_reader <out.png>; prints "IMAGE <width>x<height>", else "TEXT <text>" for plain text,
// else "NONE".
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const QMimeData* data = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    QImage image;
    if (data && data->hasFormat(QStringLiteral("image/png"))) image.loadFromData(data->data(QStringLiteral("image/png")), "PNG");
    if (image.isNull() && data && data->hasText()) {
        std::printf("TEXT %s\n", qPrintable(data->text()));
        return 0;
    }
    if (image.isNull()) {
        std::printf("NONE\n");
        return 0;
    }
    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) return 1;
    std::printf("IMAGE %dx%d\n", image.width(), image.height());
    return 0;
}
