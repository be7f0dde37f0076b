// The real save panel's options area and the colour panel, driven on the offscreen platform.
#include "platform/SystemColorPanel.h"
#include "platform/SystemFilePanels.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

template <typename Dialog>
Dialog* openDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

} // namespace

TEST(SystemFilePanelsTest, TheOptionsAreaShowsInTheSavePanelAndOutlivesIt)
{
    auto options = std::make_unique<QWidget>();
    options->setObjectName(QStringLiteral("exportOptions"));
    bool shownInPanel = false;
    QTimer::singleShot(0, [&] {
        QFileDialog* panel = openDialog<QFileDialog>();
        ASSERT_NE(panel, nullptr);
        shownInPanel = options->window() == panel && options->isVisible();
        panel->reject();
    });
    SystemFilePanels panels;
    const auto chosen = panels.chooseSaveLocation(
        {QStringLiteral("Export capture"), QStringLiteral("Screenshot.png"), QStringLiteral("PNG"),
         {QStringLiteral("png")}, options.get()});
    EXPECT_FALSE(chosen);
    EXPECT_TRUE(shownInPanel);
    EXPECT_EQ(options->parent(), nullptr) << "the caller keeps its options area and what was chosen in it";
}

TEST(SystemColorPanelTest, ReportsEachPickToTheLatestRequestOnly)
{
    SystemColorPanel panel;
    QList<QColor> first;
    QList<QColor> second;
    panel.show(QStringLiteral("Custom color"), Qt::red, [&](const QColor& colour) { first.append(colour); });
    QColorDialog* dialog = openDialog<QColorDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Custom color"));
    EXPECT_TRUE(dialog->testOption(QColorDialog::NoButtons));
    EXPECT_FALSE(dialog->testOption(QColorDialog::ShowAlphaChannel));
    EXPECT_EQ(dialog->currentColor(), QColor(Qt::red));
    EXPECT_TRUE(first.isEmpty()) << "showing the current colour is no pick";

    dialog->setCurrentColor(Qt::blue);
    dialog->setCurrentColor(Qt::green);
    EXPECT_EQ(first, (QList<QColor>{QColor(Qt::blue), QColor(Qt::green)}));

    panel.show(QStringLiteral("Custom color"), Qt::yellow, [&](const QColor& colour) { second.append(colour); });
    EXPECT_EQ(openDialog<QColorDialog>(), dialog) << "one panel for the application";
    dialog->setCurrentColor(Qt::cyan);
    EXPECT_EQ(first.size(), 2);
    EXPECT_EQ(second, QList<QColor>{QColor(Qt::cyan)});

    dialog->close();
    dialog->setCurrentColor(Qt::magenta);
    EXPECT_EQ(second.size(), 1) << "a closed panel reports nothing more";
}
