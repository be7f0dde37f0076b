// One process per library folder.
#include "library/LibraryLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace vesk;

TEST(LibraryLock, ASecondHolderIsRefusedUntilTheFirstLetsGo)
{
    QTemporaryDir root;
    // None of these nested folders exist yet, and the lock must be held all the same.
    const QString library = root.filePath(QStringLiteral("data/Vesk/Library"));
    std::optional<LibraryLock> first(std::in_place, library);
    EXPECT_EQ(first->state(), LibraryLock::State::held);
    {
        // Both holders live in this one process, so the lock has to conflict between two objects
        // and not just between two processes.
        const LibraryLock second(library);
        EXPECT_EQ(second.state(), LibraryLock::State::inUse);
        EXPECT_TRUE(second.inUseSentence().startsWith(QStringLiteral("Another Vesk is already using the library at %1,").arg(library)));
    }
    first.reset();
    EXPECT_EQ(LibraryLock(library).state(), LibraryLock::State::held);
    // Nothing is written into the library for it.
    EXPECT_TRUE(QDir(library).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));

    // A regular file stands where a parent folder is needed, so no lock can be set up below it.
    // That is reported as unavailable, distinct from a library in use.
    QFile blocker(root.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_EQ(LibraryLock(root.filePath(QStringLiteral("file/Library"))).state(), LibraryLock::State::unavailable);
}
