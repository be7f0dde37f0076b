// A white window showing large black text, for captures of real pixels. Arguments: the window title (may be
// empty), the text, and the geometry "x,y,width,height". Prints "ready" once shown; exits when its standard
// input closes.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

class TextWindow : public QRasterWindow {
public:
    explicit TextWindow(QString text)
        : text_(std::move(text))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), Qt::white);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(48);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(QPoint(), size()), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4) return 2;
    const QStringList box = arguments[3].split(QLatin1Char(','));
    TextWindow window(arguments[2]);
    window.setTitle(arguments[1]);
    window.setGeometry(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt());
    window.show();
    QTimer::singleShot(300, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) app.quit();
    });
    return app.exec();
}
