/*
 * Drives the crop bar through key presses and button clicks and checks both its fields and the
 * document behind it. The fixture shares one document with the bar: a typed size reaches the
 * document when the field commits, and a crop set on the document comes back as text in the
 * fields. Each test starts from a fresh 400 × 300 document, so the expected numbers follow from
 * that size and the steps before them.
 */
#include "EditorFixtures.h"

#include "editor/views/CropControls.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::testing;

namespace {

const QString sizeRefusal = QStringLiteral("Enter a whole pixel size that fits inside the image.");

// The crop bar of a 400 × 300 image with the crop tool active, in an active window.
class CropBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The crop tool is chosen before the bar is built, and the window must be active before a
        // test types, because a field in an inactive window does not get keyboard focus.
        doc->selectTool(EditTool::crop);
        bar = std::make_unique<CropControls>(doc);
        bar->show();
        bar->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(bar.get()));
    }

    QString width() const { return bar->widthField()->text(); }
    QString height() const { return bar->heightField()->text(); }
    // Types into a field that has the focus, replacing its text.
    void typeInto(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    // With no crop this gives a default QSizeF, whose sides are -1, so a missing crop cannot pass
    // for a real size.
    QSizeF crop() const { return doc->cropSelection() ? doc->cropSelection()->size() : QSizeF(); }

    std::shared_ptr<EditorDocument> doc = std::shared_ptr<EditorDocument>(document(400, 300));
    std::unique_ptr<CropControls> bar;
};

} // namespace

TEST_F(CropBar, FieldsFollowTheCropExceptWhileTyping)
{
    EXPECT_EQ(width(), QStringLiteral("400"));
    EXPECT_EQ(height(), QStringLiteral("300"));
    // A width of 120.6 tells cutting off from rounding, which would show 121.
    doc->setCropSelection(QRectF(10, 10, 120.6, 80));
    EXPECT_EQ(width(), QStringLiteral("120")) << "fractions dropped";
    typeInto(bar->widthField(), QStringLiteral("2"));
    doc->setCropSelection(QRectF(0, 0, 50, 50));
    EXPECT_EQ(width(), QStringLiteral("2")) << "typing is never overwritten by a drag";
    bar->widthField()->clearFocus();
    EXPECT_EQ(crop().width(), 2) << "leaving the field committed it";
    doc->setCropSelection(std::nullopt);
    EXPECT_EQ(width(), QStringLiteral("0"));
    EXPECT_EQ(height(), QStringLiteral("0"));
    EXPECT_FALSE(bar->applyButton()->isEnabled());
}

TEST_F(CropBar, ReturnAndLeavingAFieldCommitItsSize)
{
    typeInto(bar->widthField(), QStringLiteral("250"));
    QTest::keyClick(bar->widthField(), Qt::Key_Tab);
    EXPECT_EQ(crop().width(), 250) << "the focus change committed the width";
    EXPECT_EQ(width(), QStringLiteral("250"));

    // The commit above left the crop at 250 × 300, so 300 is the height restored once 0 is
    // refused.
    typeInto(bar->heightField(), QStringLiteral("0"));
    QTest::keyClick(bar->heightField(), Qt::Key_Return);
    EXPECT_EQ(doc->info(), sizeRefusal);
    EXPECT_EQ(height(), QStringLiteral("300")) << "the current height comes back";
    EXPECT_TRUE(bar->heightField()->hasFocus());

    typeInto(bar->heightField(), QStringLiteral("120"));
    QTest::keyClick(bar->heightField(), Qt::Key_Return);
    EXPECT_EQ(crop(), QSizeF(250, 120));
    EXPECT_FALSE(bar->heightField()->hasFocus());
}

TEST_F(CropBar, ApplyCommitsTheFieldBeingTypedAndStopsOnARefusal)
{
    // 5000 is a whole number, so it gets past the check behind sizeRefusal and fails on the
    // image's 400 pixels instead. click() moves no focus, so Apply itself has to commit the field.
    typeInto(bar->widthField(), QStringLiteral("5000"));
    bar->applyButton()->click();
    EXPECT_TRUE(doc->info().startsWith(QStringLiteral("That size exceeds"))) << doc->info().toStdString();
    EXPECT_EQ(width(), QStringLiteral("5000")) << "the typed text stays for correction";
    EXPECT_TRUE(bar->widthField()->hasFocus());
    EXPECT_EQ(doc->base().width(), 400);

    typeInto(bar->widthField(), QStringLiteral("200"));
    bar->applyButton()->click();
    EXPECT_EQ(doc->base().size(), QSize(200, 300));
    EXPECT_NE(doc->tool(), EditTool::crop);
}

TEST_F(CropBar, AspectResetAndCancel)
{
    const int square = int(CropAspects::allCases().indexOf(CropAspect::square));
    EXPECT_EQ(bar->aspectMenu()->itemText(square), QStringLiteral("1:1 · Square"));
    bar->chooseAspect(square);
    EXPECT_EQ(crop(), QSizeF(300, 300));
    EXPECT_EQ(width(), QStringLiteral("300"));

    // The chosen aspect outlives a crop set by hand: reset goes back to a side of 300, the shorter
    // one, with its left edge at (400 - 300) / 2 = 50.
    doc->setCropSelection(QRectF(0, 0, 40, 40));
    bar->resetButton()->click();
    EXPECT_EQ(*doc->cropSelection(), QRectF(50, 0, 300, 300)) << "the largest square, centred";

    bar->cancelButton()->click();
    EXPECT_EQ(doc->tool(), EditTool::select);
    EXPECT_EQ(doc->info(), QStringLiteral("Crop cancelled. Your image is unchanged."));
    EXPECT_EQ(doc->base().size(), QSize(400, 300));
}
