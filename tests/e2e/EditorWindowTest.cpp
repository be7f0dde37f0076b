// The image editor window of the real vesk under a private Xvfb: saving, quitting, and what the library
// holds afterwards.
#include "support/BuiltProgram.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

using vesk::test::XvfbSession;

namespace {

// Vesk with its smoke canvas open in an editor that has the keyboard focus.
class SmokeEditor {
public:
    SmokeEditor()
    {
        vesk_.setProcessEnvironment(x_.environment());
        vesk_.setProcessChannelMode(QProcess::ForwardedChannels);
        vesk_.start(vesk::test::builtProgram(QStringLiteral("vesk")), {QStringLiteral("--smoke-fixture")});
        if (!vesk_.waitForStarted(10000)) return;
        window_ = x_.waitForWindow(QStringLiteral("^Vesk test canvas$"));
        if (window_) xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), *window_});
    }
    ~SmokeEditor()
    {
        if (vesk_.state() == QProcess::NotRunning) return;
        vesk_.kill();
        vesk_.waitForFinished(5000);
    }

    bool ready() const { return x_.isRunning() && window_.has_value(); }
    const XvfbSession& x() const { return x_; }

    bool xdotool(const QStringList& arguments) const { return x_.run(QStringLiteral("xdotool"), arguments).has_value(); }
    bool key(const QString& keys) const
    {
        return xdotool({QStringLiteral("key"), QStringLiteral("--window"), *window_, keys});
    }
    bool quit()
    {
        key(QStringLiteral("ctrl+q"));
        return vesk_.waitForFinished(20000) && vesk_.exitCode() == 0;
    }

    QDir library() const
    {
        return QDir(QDir(x_.environment().value(QStringLiteral("XDG_DATA_HOME"))).filePath(QStringLiteral("Vesk/Library")));
    }
    // The library record of the smoke canvas, read from disk.
    QJsonObject record() const
    {
        QFile file(library().filePath(QStringLiteral("library.json")));
        if (!file.open(QIODevice::ReadOnly)) return {};
        const auto json = QJsonDocument::fromJson(file.readAll());
        const QJsonArray items = json.isArray() ? json.array() : json.object().value(QStringLiteral("items")).toArray();
        return items.size() == 1 ? items.first().toObject() : QJsonObject{};
    }
    // Polls until the record's image revision reaches `revision`.
    bool waitForRevision(int revision) const
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (record().value(QStringLiteral("imageRevision")).toInt() >= revision) return true;
            QThread::msleep(50);
        }
        return false;
    }

private:
    XvfbSession x_;
    QProcess vesk_;
    std::optional<QString> window_;
};

} // namespace

TEST(EditorWindowE2E, QuitSavesAnOpenEditorOnce)
{
    SmokeEditor editor;
    ASSERT_TRUE(editor.ready());
    ASSERT_TRUE(editor.quit()) << "Ctrl+Q did not quit";
    EXPECT_EQ(editor.record().value(QStringLiteral("imageRevision")).toInt(), 1);
}
