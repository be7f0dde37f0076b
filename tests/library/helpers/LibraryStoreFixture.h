#pragma once

// A library store on a temporary folder with the fake Trash installed, and the small file helpers the
// store tests share.
#include "CommitScenario.h"

#include "library/Files.h"
#include "library/LibraryStore.h"
#include "library/VeskError.h"
#include "platform/Platform.h"
#include "support/FakeTrash.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/stat.h>

namespace vesk::test {

// The sentence an action fails with, or "(no failure)".
template<typename Action>
std::string failureOf(Action&& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no failure)";
}

inline std::string text(const QString& value)
{
    return value.toStdString();
}

class LibraryStoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        Platform::setTrash(trash);
    }

    void TearDown() override { Platform::setTrash(nullptr); }

    // Where copy sources are written, outside the library.
    QString work() const
    {
        const QString folder = root.filePath(QStringLiteral("work"));
        Files::createPrivateDirectories(folder);
        return folder;
    }

    // Leaves the save of generation 1 over generation 0 interrupted with its journal on disk: a hook stops
    // it just before `at` and stops the rollback that follows at its first step.
    void interrupt(const LibraryStore::Step& at) const
    {
        writeGeneration(library, 0);
        LibraryStore first(library);
        first.load();
        first.checkpoint = [at](const LibraryStore::Step& step) {
            if (step == at || step.kind == LibraryStore::Step::Kind::rollback) throw VeskError(QStringLiteral("The hook stopped."));
        };
        ASSERT_EQ(failureOf([&] { commitNext(first, 0, work()); }).rfind("Saving stopped and recovery is still needed.", 0), 0u);
    }

    QString at(const QString& name) const { return Files::join(library, name); }
    QString pending() const { return at(QStringLiteral(".pending-save")); }
    QString recovery() const { return at(QStringLiteral("Recovery")); }

    QByteArray read(const QString& name) const { return Files::readAll(at(name)); }
    void write(const QString& name, const QByteArray& bytes) const
    {
        Files::createPrivateDirectories(QFileInfo(at(name)).path());
        Files::writeAtomically(at(name), bytes);
    }
    void makeFolder(const QString& name) const { Files::createPrivateDirectories(at(name)); }
    bool present(const QString& name) const { return Files::kind(at(name)) != Files::Kind::Absent; }

    // The entries of a folder of the library (hidden ones included), sorted.
    QStringList entries(const QString& name = {}) const
    {
        return QDir(name.isEmpty() ? library : at(name))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Every file and folder under the library as "path=content" lines, to compare whole states.
    std::string snapshot() const { return snapshotOf(library); }

    static std::string snapshotOf(const QString& folder, const QString& prefix = {})
    {
        std::string result;
        const QStringList names = QDir(folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names) {
            const QString path = Files::join(folder, name);
            switch (Files::kind(path)) {
            case Files::Kind::Regular:
                result += text(prefix + name) + "=" + Files::readAll(path).toStdString() + "\n";
                break;
            case Files::Kind::Directory:
                result += text(prefix + name) + "/\n" + snapshotOf(path, prefix + name + QLatin1Char('/'));
                break;
            default:
                result += text(prefix + name) + "@\n";
            }
        }
        return result;
    }

    static mode_t modeOf(const QString& path)
    {
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        return info.st_mode & 07777;
    }

    QTemporaryDir root;
    QString library = root.filePath(QStringLiteral("Library"));
    std::shared_ptr<FakeTrash> trash = std::make_shared<FakeTrash>();
    LibraryStore store{library};
};

} // namespace vesk::test
