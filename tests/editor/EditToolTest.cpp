/*
 * Walks the whole list of edit tools to check what holds for each, then pins the totals and single
 * tools that stand out, such as the ruler, which draws with ink but has no shortcut.
 */
#include "editor/document/EditTool.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace vesk;

TEST(EditTool, KeysHintsAndInk)
{
    QSet<QString> keys;
    for (EditTool tool : EditTools::allCases()) {
        // Tools without a key add nothing to the set. A letter used twice would be stored once and
        // pull the final count below 12.
        if (const auto key = EditTools::shortcut(tool)) keys.insert(*key);
        EXPECT_FALSE(EditTools::hint(tool).isEmpty());
        EXPECT_EQ(EditTools::fromRawValue(EditTools::rawValue(tool)), tool);
    }
    EXPECT_EQ(EditTools::allCases().size(), 19);
    EXPECT_EQ(keys.size(), 12) << "twelve tools have a key, each letter once";
    EXPECT_FALSE(keys.contains(QStringLiteral("s")));
    EXPECT_EQ(EditTools::shortcut(EditTool::crop), QStringLiteral("c"));
    EXPECT_EQ(EditTools::shortcut(EditTool::redact), QStringLiteral("x"));
    EXPECT_FALSE(EditTools::usesInk(EditTool::redact));
    EXPECT_FALSE(EditTools::shortcut(EditTool::ruler));
    EXPECT_TRUE(EditTools::usesInk(EditTool::ruler));

    int inked = 0;
    // Each true adds 1, so this counts the tools that use ink.
    for (EditTool tool : EditTools::allCases()) inked += EditTools::usesInk(tool);
    EXPECT_EQ(inked, 10);

    // The ruler must share the line's hint, so rewording one means rewording both.
    EXPECT_EQ(EditTools::hint(EditTool::ruler), EditTools::hint(EditTool::line));
    EXPECT_EQ(EditTools::hint(EditTool::spotlight), QStringLiteral("Drag to annotate. Hold Shift to constrain."));
    EXPECT_EQ(EditTools::hint(EditTool::select), QStringLiteral("Select an annotation to move it or change its style · Ctrl+D to duplicate."));
    EXPECT_EQ(EditTools::hint(EditTool::crop), QStringLiteral("Drag handles to resize or inside to move · Enter to apply · Esc to cancel"));
    EXPECT_EQ(EditTools::hint(EditTool::line), QString::fromUtf8("Drag to draw. Hold Shift for 45\u00B0 angles."));
    EXPECT_EQ(EditTools::label(EditTool::number), QStringLiteral("Steps"));
}
