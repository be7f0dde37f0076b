// The live region selector on a real X server, driven by xdotool: a dragged area comes back exactly,
// Escape delivers nothing, no panel is left, and the keyboard is free again afterwards.
#include "support/XvfbSession.h"
#include "support/BuiltProgram.h"

#include <QProcess>

#include <gtest/gtest.h>

using vesk::test::XvfbSession;

namespace {

// Lines of a child's standard output, read as they come.
class Child {
public:
    Child(const XvfbSession& x, const QString& helper)
    {
        process_.setProcessEnvironment(x.environment());
        process_.setReadChannel(QProcess::StandardOutput);
        vesk::test::startBuiltProgram(process_, helper);
    }
    ~Child()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // The first line starting with prefix; empty when the child ended without printing it. There is no
    // deadline of its own: a child that stays silent is the suite's timeout to report.
    std::string waitFor(const QString& prefix)
    {
        do {
            while (process_.canReadLine()) {
                const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                seen_ += line + u'\n';
                if (line.startsWith(prefix)) return line.toStdString();
            }
        } while (process_.waitForReadyRead(-1) || process_.canReadLine());
        return {};
    }
    std::string seen() const { return seen_.toStdString(); }

private:
    QProcess process_;
    QString seen_;
};

class LiveRegionSelector : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.isRunning()) << "Xvfb did not start";
        target = std::make_unique<Child>(x, QStringLiteral("typing_target"));
        targetWindow = x.waitForWindow(QStringLiteral("^Vesk typing target$")).value_or(QString());
        ASSERT_FALSE(targetWindow.isEmpty());
        ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("300")}));
        selector = std::make_unique<Child>(x, QStringLiteral("region_selector_harness"));
        ASSERT_EQ(selector->waitFor(QStringLiteral("READY")), "READY") << selector->seen();
    }

    bool xdotool(const QStringList& arguments) const
    {
        return x.run(QStringLiteral("xdotool"), arguments).has_value();
    }

    // Typing into the test window reaches it only when nobody holds the keyboard.
    void expectKeyboardFree()
    {
        ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), targetWindow}));
        ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("free")}));
        EXPECT_EQ(target->waitFor(QStringLiteral("TYPED free")), "TYPED free") << target->seen();
    }

    void expectNoPanelLeft()
    {
        EXPECT_EQ(selector->waitFor(QStringLiteral("PANELS")), "PANELS 0");
        const auto found = x.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                             QStringLiteral("--name"), QStringLiteral("^Capture area$")});
        EXPECT_TRUE(!found || found->trimmed().isEmpty()) << "a selection panel is still mapped";
    }

    XvfbSession x;
    std::unique_ptr<Child> target;
    QString targetWindow;
    std::unique_ptr<Child> selector;
};

} // namespace

TEST_F(LiveRegionSelector, DraggedAreaComesBackExactly)
{
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("120"),
                         QStringLiteral("mousedown"), QStringLiteral("1"),
                         QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("200"),
                         QStringLiteral("mousemove"), QStringLiteral("340"), QStringLiteral("275"),
                         QStringLiteral("mouseup"), QStringLiteral("1")}));
    EXPECT_EQ(selector->waitFor(QStringLiteral("RESULT")), "RESULT 100 120 240 155")
        << selector->seen();
    expectNoPanelLeft();
    expectKeyboardFree();
}

TEST_F(LiveRegionSelector, EscapeCancelsWithNothing)
{
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_EQ(selector->waitFor(QStringLiteral("RESULT")), "RESULT none") << selector->seen();
    expectNoPanelLeft();
    expectKeyboardFree();
}
