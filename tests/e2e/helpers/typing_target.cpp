// A plain window with one text field that prints what it holds after every change: "TYPED <text>", and
// "ESCAPE" for each Escape key it gets.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <cstdio>

namespace {

class EscapeReporter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            std::printf("ESCAPE\n");
            std::fflush(stdout);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLineEdit field;
    EscapeReporter escapes;
    field.installEventFilter(&escapes);
    field.setWindowTitle(QStringLiteral("Vesk typing target"));
    field.resize(300, 40);
    QObject::connect(&field, &QLineEdit::textChanged, [](const QString& text) {
        std::printf("TYPED %s\n", qPrintable(text));
        std::fflush(stdout);
    });
    field.move(1500, 900);
    field.show();
    return app.exec();
}
