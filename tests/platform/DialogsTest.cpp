// The real save panel's options area and the colour panel, driven on the offscreen platform.
#include "platform/SystemColorPanel.h"
#include "platform/SystemFilePanels.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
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

TEST(SystemFilePanelsTest, TheOpenSavePanelTakesANewTypeAndKeepsNamesToIt)
{
    QTemporaryDir folder;
    FilePanels::SavePanel* open = nullptr;
    QString shownName;
    QStringList filters;
    QTimer::singleShot(0, [&] {
        QFileDialog* panel = openDialog<QFileDialog>();
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(open, nullptr);
        shownName = open->nameFieldValue();
        panel->setDirectory(folder.path());
        open->setAllowedType(QStringLiteral("PNG image"), {QStringLiteral("png")});
        open->setNameFieldValue(QStringLiteral("Report.txt"));
        filters = panel->nameFilters();
        QMetaObject::invokeMethod(panel, "accept");
    });
    SystemFilePanels panels;
    FilePanels::SaveRequest request{QStringLiteral("Export capture"), QStringLiteral("Screenshot.jpg"), QStringLiteral("JPEG image"),
                                    {QStringLiteral("jpg"), QStringLiteral("jpeg")}};
    request.opened = [&open](FilePanels::SavePanel& panel) { open = &panel; };
    const auto chosen = panels.chooseSaveLocation(request);
    EXPECT_EQ(shownName, QStringLiteral("Screenshot.jpg"));
    EXPECT_EQ(filters, QStringList{QStringLiteral("PNG image (*.png)")});
    EXPECT_EQ(chosen, folder.filePath(QStringLiteral("Report.txt.png"))) << "another extension gets the allowed one added";

    QString opensIn;
    QTimer::singleShot(0, [&] {
        QFileDialog* panel = openDialog<QFileDialog>();
        ASSERT_NE(panel, nullptr);
        opensIn = panel->directory().absolutePath();
        panel->reject();
    });
    panels.chooseSaveLocation(request);
    EXPECT_EQ(opensIn, QDir(folder.path()).absolutePath()) << "the next panel opens where the last one saved";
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
