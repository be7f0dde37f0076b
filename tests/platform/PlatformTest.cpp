/*
 * Checks that a trash installed through setTrash() is the one Platform::trash() hands out, its
 * refusal arriving as a PlatformError, and that an errno value becomes a readable sentence.
 */
#include "platform/Platform.h"
#include "platform/PlatformError.h"
#include "platform/Trash.h"
#include "support/FakeTrash.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace vesk;

TEST(Platform, HandsOutTheInstalledFake)
{
    auto fake = std::make_shared<test::FakeTrash>();
    fake->refusal = QStringLiteral("The Trash is full.");
    Platform::setTrash(fake);
    EXPECT_THROW(Platform::trash().moveToTrash(QStringLiteral("/nowhere")), PlatformError);
    Platform::setTrash(nullptr);
}

TEST(PlatformError, ErrnoBecomesOneSentence)
{
    const auto error = PlatformError::fromErrno(ENOENT, QStringLiteral("read /x/library.json"));
    EXPECT_STREQ(error.what(), "Could not read /x/library.json: No such file or directory.");
    // An errno of 0 names no failure, so the error takes EIO.
    EXPECT_EQ(PlatformError::fromErrno(0, QStringLiteral("write x")).code().value(), EIO);
}
