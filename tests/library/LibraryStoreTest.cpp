// Loading, validating and committing to the library folder.
#include "helpers/LibraryStoreFixture.h"

#include "library/VeskError.h"
#include "support/SmallDisk.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace vesk;
using namespace vesk::test;

namespace {

// Two paths must give this same sentence: load() when it reads a bad index, and commit() when the
// items it is handed would make one.
const std::string indexSentence = "The library index contains duplicate or invalid capture records. Its files were left untouched.";
const std::string badNameSentence = "This capture has an invalid library filename.";

// The default id is evaluated anew at each call, so two records made without an id differ in id
// and can clash only by filename. Tests that need an id clash pass one explicitly.
CaptureItem record(const QString& filename, const QString& id = QUuid::createUuid().toString())
{
    return scenarioRecord(id, filename, 0);
}

using Step = LibraryStore::Step;
using Change = LibraryStore::Change;

} // namespace

TEST(LibraryStoreNames, FollowTheFileNameRule)
{
    // The two reserved names, library.json and Recovery, are refused only in exactly that
    // spelling, so Library.json and recovery pass. A leading dot, either kind of slash, a NUL or
    // an empty name is refused wherever it turns up.
    const struct {
        QString name;
        bool valid;
    } cases[] = {
        {QStringLiteral("A.png"), true},
        {QStringLiteral("Assets"), true},
        {QStringLiteral("no-extension"), true},
        {QStringLiteral("recovery"), true},     // exact case
        {QStringLiteral("Library.json"), true}, // exact case
        {QStringLiteral("caf\u00e9 \u2014 draft.png"), true},
        {QString(), false},
        {QStringLiteral(".hidden"), false},
        {QStringLiteral(".pending-save"), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("library.json"), false},
        {QStringLiteral("Recovery"), false},
        {QStringLiteral("a/b.png"), false},
        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral("a\\b.png"), false},
        {QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LibraryStore::isValidFileName(c.name), c.valid) << text(c.name);
    }
}

TEST_F(LibraryStoreFixture, NewLibraryIsPrivateAndTheFirstCommitWritesTheIndex)
{
    // A missing index counts as an empty library, not as an error, and loading does not create
    // one. The first commit does that.
    EXPECT_TRUE(store.load().isEmpty());
    EXPECT_EQ(modeOf(library), 0700u);
    EXPECT_FALSE(present(QStringLiteral("library.json")));

    const CaptureItem item = record(QStringLiteral("a.png"));
    // std::nullopt means saved without a warning. A refused or failed commit throws instead, which
    // is why other tests go through failureOf.
    EXPECT_EQ(store.commit({item}, {Change::data(item.filename, "pixels")}, false), std::nullopt);
    EXPECT_EQ(read(QStringLiteral("library.json")), CaptureItem::encodeIndex({item}));
    EXPECT_EQ(read(item.filename), "pixels");
    // The listing is exact, so it also shows that a finished commit leaves neither .pending-save
    // nor Recovery behind.
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("a.png"), QStringLiteral("library.json")}));
    EXPECT_EQ(modeOf(at(QStringLiteral("library.json"))), 0600u);
    EXPECT_EQ(modeOf(at(item.filename)), 0600u);
    EXPECT_EQ(store.recoveryFolder(), std::nullopt);
    EXPECT_EQ(store.recoveryNotice(), std::nullopt);
}

TEST_F(LibraryStoreFixture, EmptyIndexIsRememberedAndFileChangesNeedANewIndex)
{
    write(QStringLiteral("library.json"), "[]");
    EXPECT_TRUE(store.load().isEmpty());
    // The same index again is a valid index-only commit; a file change without a new index is not.
    EXPECT_EQ(store.commit({}, {}, false), std::nullopt);
    // The item list is still the empty one that was loaded, so the new file would lie in the
    // folder with no record naming it. The commit is refused before a.png or the journal folder is
    // created.
    EXPECT_EQ(failureOf([&] { store.commit({}, {Change::data(QStringLiteral("a.png"), "x")}, false); }),
              "A capture change must include an updated library record.");
    EXPECT_FALSE(present(QStringLiteral("a.png")));
    EXPECT_FALSE(present(QStringLiteral(".pending-save")));
}

TEST_F(LibraryStoreFixture, IndexThatIsNotARegularFileFailsTheLoadAndEveryCommit)
{
    const QString index = at(QStringLiteral("library.json"));
    // The link's target is a valid index, so the link case can fail only because library.json is a
    // link and not because of what it leads to.
    write(QStringLiteral("real.json"), CaptureItem::encodeIndex({record(QStringLiteral("a.png"))}));
    for (const char* kind : {"folder", "link", "pipe"}) {
        SCOPED_TRACE(kind);
        // Clears what the previous round left at this path, since symlink, mkfifo and the folder
        // each need the name to be free.
        Files::removeRecursively(index);
        if (kind == std::string("link")) {
            ASSERT_EQ(::symlink("real.json", QFile::encodeName(index).constData()), 0);
        } else if (kind == std::string("pipe")) {
            // Opening a pipe for reading normally blocks until a writer appears, so a load that
            // opened the index before looking at its type would hang here instead of failing.
            ASSERT_EQ(::mkfifo(QFile::encodeName(index).constData(), 0600), 0);
        } else {
            makeFolder(QStringLiteral("library.json"));
        }
        // Each kind gets its own store, because a failed load is remembered and makes the later
        // commits of that store fail too.
        LibraryStore fresh(library);
        EXPECT_EQ(failureOf([&] { fresh.load(); }), "Expected a regular file at " + text(index) + ". It was left untouched.");

        // A store that could not load refuses before recovery would move this aside.
        makeFolder(QStringLiteral(".pending-save"));
        // An empty commit is normally accepted, as the tests above show, so the refusal here comes
        // from the failed load alone. The folder made just before must survive it, which shows
        // that the refusal comes ahead of any recovery work.
        EXPECT_EQ(failureOf([&] { fresh.commit({}, {}, false); }),
                  "The library could not be loaded. Its files have been left untouched. Repair the library and reopen Vesk before saving.");
        EXPECT_TRUE(present(QStringLiteral(".pending-save")));
        // Removed so that the next round's load does not find an unfinished save as well as the
        // bad index.
        Files::removeRecursively(pending());
    }
}

TEST_F(LibraryStoreFixture, IndexesThatBreakTheRulesAreRefused)
{
    const QString id = QUuid::createUuid().toString();
    const QString composed = QStringLiteral("caf\u00e9.png");
    // This is e followed by a combining acute accent, where the name above has a single character.
    // The two strings differ code unit by code unit but are canonically equal, so the store must
    // treat them as one filename.
    const QString decomposed = QStringLiteral("cafe\u0301.png");
    // Byte positions count from 1, and input that stops early is reported one past its end: "[{"
    // has 2 bytes and fails at 3, an empty file at 1, and the 40-byte cut at 41. The cases built
    // with replace() need encodeIndex to write exactly the text they look for, because a replace
    // that finds nothing would leave a valid index. Byte 155 likewise moves if the encoded fields
    // ahead of the title change length.
    const struct {
        const char* what;
        QByteArray bytes;
        std::string sentence;
    } cases[] = {
        {"same id", CaptureItem::encodeIndex({record(QStringLiteral("a.png"), id), record(QStringLiteral("b.png"), id)}), indexSentence},
        {"same filename", CaptureItem::encodeIndex({record(QStringLiteral("a.png")), record(QStringLiteral("a.png"))}), indexSentence},
        {"canonically equal filenames", CaptureItem::encodeIndex({record(composed), record(decomposed)}), indexSentence},
        {"empty filename", CaptureItem::encodeIndex({record(QString())}), indexSentence},
        {"hidden filename", CaptureItem::encodeIndex({record(QStringLiteral(".pending-save"))}), indexSentence},
        {"index filename", CaptureItem::encodeIndex({record(QStringLiteral("library.json"))}), indexSentence},
        {"recovery filename", CaptureItem::encodeIndex({record(QStringLiteral("Recovery"))}), indexSentence},
        {"path outside", CaptureItem::encodeIndex({record(QStringLiteral("../escape.png"))}), indexSentence},
        {"backslash", CaptureItem::encodeIndex({record(QStringLiteral("a\\b"))}), indexSentence},
        {"NUL", CaptureItem::encodeIndex({record(QStringLiteral("a") + QChar(u'\0'))}), indexSentence},
        {"JSON null", "null", "The value \"library index\" must be a list."},
        {"not JSON", "[{", "The library index is not valid JSON (syntax error at byte 3)."},
        {"empty", "", "The library index is not valid JSON (syntax error at byte 1)."},
        {"truncated", CaptureItem::encodeIndex({record(QStringLiteral("a.png"))}).left(40), "The library index is not valid JSON (syntax error at byte 41)."},
        {"invalid UTF-8", CaptureItem::encodeIndex({record(QStringLiteral("a.png"))}).replace("Screenshot", "Scre\xffnshot"),
         "The library index is not valid JSON (syntax error at byte 155)."},
        {"a number for a title", CaptureItem::encodeIndex({record(QStringLiteral("a.png"))}).replace("\"Screenshot\"", "7"), "The value \"title\" must be text."},
        {"a string for a width", CaptureItem::encodeIndex({record(QStringLiteral("a.png"))}).replace("\"width\":4", "\"width\":\"4\""),
         "The value \"width\" must be a whole number."},
        {"a width beyond an integer", CaptureItem::encodeIndex({record(QStringLiteral("a.png"))}).replace("\"width\":4", "\"width\":99999999999"),
         "The value \"width\" must be a whole number in range."},
        {"a number beyond a double", CaptureItem::encodeIndex({record(QStringLiteral("a.png"))}).replace("\"width\":4", "\"width\":1e999"),
         "The library index holds a number too large to read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write(QStringLiteral("library.json"), c.bytes);
        // A new store for each case keeps the failed load of one from deciding the result of the
        // next.
        LibraryStore fresh(library);
        EXPECT_EQ(failureOf([&] { fresh.load(); }), c.sentence);
        // A refused index must stay byte for byte as it was, so that the user can still repair it.
        EXPECT_EQ(read(QStringLiteral("library.json")), c.bytes);
    }

    // The counterpart to the refusals: names without an extension are fine, and the accented name
    // is fine as long as its canonical twin is not in the same index.
    const QList<CaptureItem> allowed = {record(QStringLiteral("Assets")), record(QStringLiteral("no-extension")), record(composed)};
    write(QStringLiteral("library.json"), CaptureItem::encodeIndex(allowed));
    EXPECT_EQ(LibraryStore(library).load(), allowed);
}

TEST_F(LibraryStoreFixture, LoadClearsTheCopyOfAnIndexWriteCutShort)
{
    writeGeneration(library, 0);
    // A leftover copy is known by its whole pattern: a dot, the index name, a UUID and .tmp. Its
    // content is never taken over, since load() returns the records of library.json and not this
    // empty list. The next file differs only in the index name and has to stay.
    write(QStringLiteral(".library.json.0F8FAD5B-D9CB-469F-A165-70867728950E.tmp"), "[]");
    write(QStringLiteral(".other.json.0F8FAD5B-D9CB-469F-A165-70867728950E.tmp"), "kept");
    EXPECT_EQ(store.load(), generation(0).items);
    EXPECT_EQ(entries(), (QStringList{QStringLiteral(".other.json.0F8FAD5B-D9CB-469F-A165-70867728950E.tmp"), QStringLiteral("a.png"),
                                      QStringLiteral("b.png"), QStringLiteral("library.json")}));
}

TEST_F(LibraryStoreFixture, RecoveryFolderPointsAtRetainedFiles)
{
    // Loaded once, before any of the folders exist. The answers below change without another load,
    // so recoveryFolder() has to look at the disk at each call.
    store.load();
    EXPECT_EQ(store.recoveryFolder(), std::nullopt);
    makeFolder(QStringLiteral("Recovery"));
    EXPECT_EQ(store.recoveryFolder(), std::nullopt); // empty
    // Hidden files count as retained files, so a listing that skipped dot names would wrongly
    // report an empty folder.
    write(QStringLiteral("Recovery/.hidden"), "x");
    EXPECT_EQ(store.recoveryFolder(), recovery());
    // An unfinished save takes precedence over Recovery, even when the name belongs to a plain
    // file and Recovery also has content.
    write(QStringLiteral(".pending-save"), "a plain file");
    EXPECT_EQ(store.recoveryFolder(), pending());
}

TEST_F(LibraryStoreFixture, CommitPutsEveryChangeInPlaceAndTrashesTheOldFiles)
{
    writeGeneration(library, 0);
    EXPECT_EQ(store.load(), generation(0).items);
    std::vector<Step> steps;
    // The hook is told of each step as the commit reaches it. Other tests throw or write files
    // from it to interrupt a save at a chosen point.
    store.checkpoint = [&](const Step& step) { steps.push_back(step); };

    EXPECT_EQ(commitNext(store, 0, work()), std::nullopt);
    EXPECT_EQ(snapshot(), "Recovery/\na.png=A1\nc1.mp4=C1\nlibrary.json=" + CaptureItem::encodeIndex(generation(1).items).toStdString() + "\n");
    // Changes go in the order they were given and the index comes last, so until that final step
    // the old index still stands and a failure can be undone by putting the files back. The
    // removal of b.png is reported as a publish step as well.
    EXPECT_EQ(steps, (std::vector<Step>{Step::publish(QStringLiteral("a.png")), Step::publish(QStringLiteral("c1.mp4")),
                                        Step::publish(QStringLiteral("b.png")), Step::index()}));
    // Files must be readable and writable by the owner alone, and the one folder needs the execute
    // bit too so that it can be entered.
    for (const QString& name : entries()) EXPECT_EQ(modeOf(at(name)), name == QStringLiteral("Recovery") ? 0700u : 0600u) << text(name);

    // One folder per deletion goes to the Trash, holding the replaced and removed files.
    ASSERT_EQ(trash->trashed.size(), 1);
    EXPECT_TRUE(QFileInfo(trash->trashed[0]).fileName().startsWith(QStringLiteral("Vesk deleted capture ")));
    // The folder is given its final name inside Recovery before it is handed to the Trash, so a
    // refused Trash leaves the files in a place the user is told about.
    EXPECT_EQ(QFileInfo(trash->trashed[0]).path(), recovery());
    EXPECT_EQ(store.recoveryFolder(), std::nullopt);

    // Without the Trash the transaction is simply deleted.
    const CaptureItem extra = record(QStringLiteral("d.png"));
    // The last argument decides whether old files go to the Trash. With false the count of trashed
    // folders stays at 1 and Recovery ends up empty.
    EXPECT_EQ(store.commit(generation(1).items + QList<CaptureItem>{extra}, {Change::data(extra.filename, "D")}, false), std::nullopt);
    EXPECT_EQ(trash->trashed.size(), 1);
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("Recovery"), QStringLiteral("a.png"), QStringLiteral("c1.mp4"),
                                      QStringLiteral("d.png"), QStringLiteral("library.json")}));
    EXPECT_TRUE(entries(QStringLiteral("Recovery")).isEmpty());
}

TEST_F(LibraryStoreFixture, RefusedCommitsWriteNothing)
{
    writeGeneration(library, 0);
    store.load();
    const QList<CaptureItem> next = generation(1).items;
    // Shares its id with next[0] but has a filename of its own, so only the id rule can refuse the
    // list.
    const CaptureItem twin = [&] { CaptureItem copy = next[0]; copy.filename = QStringLiteral("twin.mp4"); return copy; }();
    const struct {
        const char* what;
        QList<CaptureItem> items;
        QList<Change> changes;
        std::string sentence;
    } cases[] = {
        {"same name twice", next, {Change::data(QStringLiteral("a.png"), "1"), Change::remove(QStringLiteral("a.png"))}, badNameSentence},
        {"canonically same names", next, {Change::data(QStringLiteral("caf\u00e9"), "1"), Change::data(QStringLiteral("cafe\u0301"), "2")}, badNameSentence},
        {"index name", next, {Change::data(QStringLiteral("library.json"), "[]")}, badNameSentence},
        {"recovery name", next, {Change::remove(QStringLiteral("Recovery"))}, badNameSentence},
        {"journal folder", next, {Change::remove(QStringLiteral(".pending-save"))}, badNameSentence},
        {"slash", next, {Change::data(QStringLiteral("../outside.png"), "x")}, badNameSentence},
        {"empty name", next, {Change::data(QString(), "x")}, badNameSentence},
        {"duplicate ids", next + QList<CaptureItem>{twin}, {Change::data(QStringLiteral("a.png"), "1")}, indexSentence},
        {"unchanged index", generation(0).items, {Change::data(QStringLiteral("a.png"), "1")},
         "A capture change must include an updated library record."},
    };
    // Taken once, before the loop: each refusal has to leave the folder exactly as it was, so one
    // snapshot serves all the cases.
    const std::string before = snapshot();
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf([&] { store.commit(c.items, c.changes, true); }), c.sentence) << c.what;
        EXPECT_EQ(snapshot(), before) << c.what;
    }
    // A refusal must not spoil the store. The same object, without another load, still accepts a
    // proper commit.
    EXPECT_EQ(commitNext(store, 0, work()), std::nullopt);
}

TEST_F(LibraryStoreFixture, IndexChangedBehindTheStoresBackIsNeverOverwritten)
{
    const std::string outside = "The library changed outside Vesk. Reopen Vesk before saving so existing captures are not overwritten.";
    writeGeneration(library, 0);
    const QByteArray original = read(QStringLiteral("library.json"));
    store.load();

    // A trailing space leaves the JSON meaning the same, so this passes only if the store compares
    // the bytes it loaded and not the parsed records.
    write(QStringLiteral("library.json"), original + " ");
    EXPECT_EQ(failureOf([&] { commitNext(store, 0, work()); }), outside);
    // An index that has vanished is a change too. Otherwise the next commit would quietly write a
    // new one in place of what was loaded.
    Files::removeFile(at(QStringLiteral("library.json")));
    EXPECT_EQ(failureOf([&] { store.commit({}, {}, false); }), outside);
    write(QStringLiteral("library.json"), original);

    // Changed between the checks and the write: the index-only commit and the file commit say so.
    store.checkpoint = [&](const Step& step) {
        // The index step is announced after the first check of the index and before the write, so
        // writing here simulates another program getting in between. The store has to compare the
        // index once more at the last moment.
        if (step == Step::index()) write(QStringLiteral("library.json"), "[]");
    };
    EXPECT_EQ(failureOf([&] { store.commit(generation(0).items, {}, false); }), "The library changed outside Vesk. Reopen Vesk before saving.");
    // Undoes the hook's "[]". Otherwise the next commit would already stop at its first check and
    // never reach the index step.
    write(QStringLiteral("library.json"), original);
    // At the index step all three file changes are already in place, so this failure has to roll
    // them back: a.png and b.png return and c1.mp4 disappears. The attempted files are kept in
    // Recovery.
    const std::string failure = failureOf([&] { commitNext(store, 0, work()); });
    ASSERT_EQ(entries(QStringLiteral("Recovery")).size(), 1);
    const QString retained = Files::join(recovery(), entries(QStringLiteral("Recovery"))[0]);
    EXPECT_EQ(failure, "Could not save this capture. Existing library files were preserved. Recovery files: " + text(retained) +
                           ". The library index changed while saving. Reopen Vesk before trying again.");
    EXPECT_EQ(read(QStringLiteral("a.png")), "A0");
    EXPECT_EQ(read(QStringLiteral("b.png")), "B0");
    EXPECT_FALSE(present(QStringLiteral("c1.mp4")));

    // A library that never had an index may still lack one.
    LibraryStore empty(root.filePath(QStringLiteral("Other")));
    empty.load();
    EXPECT_EQ(empty.commit({}, {}, false), std::nullopt);
}

// The parameter is the zero-based position of the step at which the hook throws.
class CheckpointFailure : public LibraryStoreFixture, public ::testing::WithParamInterface<int> {};

TEST_P(CheckpointFailure, RollsTheSaveBackAndRetainsIt)
{
    writeGeneration(library, 0);
    store.load();
    const std::string before = snapshot();
    std::vector<Step> steps;
    // The counter goes on through the rollback steps, so the hook throws exactly once and the
    // rollback itself runs undisturbed. It counts inside the lambda, which is why the lambda is
    // mutable.
    store.checkpoint = [&, count = 0](const Step& step) mutable {
        steps.push_back(step);
        if (count++ == GetParam()) throw VeskError(QStringLiteral("The hook stopped."));
    };

    const std::string failure = failureOf([&] { commitNext(store, 0, work()); });
    ASSERT_EQ(entries(QStringLiteral("Recovery")).size(), 1);
    const QString retained = Files::join(recovery(), entries(QStringLiteral("Recovery"))[0]);
    EXPECT_EQ(failure, "Could not save this capture. Existing library files were preserved. Recovery files: " + text(retained) + ". The hook stopped.");

    // Every target is back, the index never moved, and the whole transaction is kept.
    Files::removeRecursively(recovery());
    EXPECT_EQ(snapshot(), before);
    const std::vector<Step> all = {Step::publish(QStringLiteral("a.png")), Step::publish(QStringLiteral("c1.mp4")),
                                   Step::publish(QStringLiteral("b.png")), Step::index()};
    // The step that throws is recorded before it throws, hence the + 1. With parameter 1 the list
    // is publish a.png, publish c1.mp4 and then three rollbacks. The rollback visits all three
    // names in the order of the changes, including those that were not yet published.
    std::vector<Step> expected(all.begin(), all.begin() + GetParam() + 1);
    for (const QString& name : {QStringLiteral("a.png"), QStringLiteral("c1.mp4"), QStringLiteral("b.png")}) expected.push_back(Step::rollback(name));
    EXPECT_EQ(steps, expected);

    store.checkpoint = nullptr;
    // After a rollback the store can save again at once, with no new load.
    EXPECT_EQ(commitNext(store, 0, work()), std::nullopt);
    EXPECT_EQ(read(QStringLiteral("library.json")), CaptureItem::encodeIndex(generation(1).items));
}

// Range leaves out its end, so this runs 0 to 3: the three publish steps and the index step.
INSTANTIATE_TEST_SUITE_P(EachStep, CheckpointFailure, ::testing::Range(0, 4));

TEST_F(LibraryStoreFixture, FailedRollbackKeepsTheJournalForTheNextCommit)
{
    writeGeneration(library, 0);
    store.load();
    store.checkpoint = [](const Step& step) {
        // The first throw starts the rollback and the second stops it halfway. Rollback goes
        // a.png, c1.mp4, b.png, so a.png is already restored while c1.mp4 still has its new
        // content.
        if (step == Step::publish(QStringLiteral("b.png")) || step == Step::rollback(QStringLiteral("c1.mp4"))) {
            throw VeskError(QStringLiteral("The hook stopped."));
        }
    };
    EXPECT_EQ(failureOf([&] { commitNext(store, 0, work()); }),
              "Saving stopped and recovery is still needed. Keep Vesk open and free disk space. The original and attempted files are "
              "retained at " + text(pending()) + ". The hook stopped.");
    // The journal has to outlive the failed rollback, since the next commit needs it to finish the
    // recovery.
    EXPECT_TRUE(present(QStringLiteral(".pending-save/journal.json")));
    EXPECT_EQ(store.recoveryFolder(), pending());
    EXPECT_EQ(read(QStringLiteral("a.png")), "A0"); // restored before the rollback stopped
    EXPECT_EQ(read(QStringLiteral("c1.mp4")), "C1");

    // The next commit recovers first, then saves.
    store.checkpoint = nullptr;
    EXPECT_EQ(commitNext(store, 0, work()), std::nullopt);
    // The notice is set by a commit that had to recover, not only by a load.
    EXPECT_EQ(store.recoveryNotice(), QStringLiteral("An interrupted save was recovered. Previous captures are restored; the attempted edit is in Recovery files."));
    EXPECT_EQ(read(QStringLiteral("library.json")), CaptureItem::encodeIndex(generation(1).items));
    EXPECT_EQ(read(QStringLiteral("a.png")), "A1");
    EXPECT_FALSE(present(QStringLiteral("b.png")));
    // The one entry is the interrupted attempt. The old files of the commit that succeeded went on
    // to the Trash.
    EXPECT_EQ(entries(QStringLiteral("Recovery")).size(), 1);
}

TEST_F(LibraryStoreFixture, CommitFailingDuringStagingIsRetained)
{
    writeGeneration(library, 0);
    store.load();
    const std::string before = snapshot();
    const QList<CaptureItem> next = generation(1).items;
    // Called only after a failure, because the name of the retained folder is not known before.
    // The empty check keeps last() from running on an empty list and gives a readable mismatch
    // instead.
    const auto retainedFailure = [&](const std::string& description) {
        const QStringList kept = entries(QStringLiteral("Recovery"));
        return kept.isEmpty() ? std::string("(nothing retained)")
                              : "Could not save this capture. Existing library files were preserved. Recovery files: " +
                                    text(Files::join(recovery(), kept.last())) + ". " + description;
    };

    // Staging that failed before any file was staged or backed up keeps nothing, and leaves no empty folders.
    const QList<Change> missing = {Change::copy(QStringLiteral("c1.mp4"), root.filePath(QStringLiteral("gone.mp4")))};
    std::string failure = failureOf([&] { store.commit(next, missing, false); });
    EXPECT_EQ(failure, "Could not save this capture. Existing library files were preserved. The source recording could not be "
                       "found. Nothing was added to the library.");
    EXPECT_EQ(snapshot(), before);

    // The same failure with a change ahead of it: a.png is already staged and its original backed
    // up, so now there is something worth keeping.
    const QList<Change> stagedThenMissing = {Change::data(QStringLiteral("a.png"), "A1"), missing.front()};
    failure = failureOf([&] { store.commit(next, stagedThenMissing, false); });
    EXPECT_EQ(failure, retainedFailure("The source recording could not be found. Nothing was added to the library."));
    // The backup is a second copy at this point. The snapshot below shows that a.png never left
    // its place in the library.
    EXPECT_EQ(read(QStringLiteral("Recovery/") + entries(QStringLiteral("Recovery"))[0] + QStringLiteral("/originals/a.png")), "A0");
    Files::removeRecursively(recovery());
    EXPECT_EQ(snapshot(), before);

    // A folder stands where the new file should go. The commit must refuse it rather than replace
    // it, and since a.png comes first in the changes there is again a transaction to retain.
    makeFolder(QStringLiteral("c1.mp4"));
    failure = failureOf([&] { commitNext(store, 0, work()); });
    EXPECT_EQ(failure, retainedFailure("Expected a regular file at " + text(at(QStringLiteral("c1.mp4"))) + ". It was left untouched."));
    Files::removeRecursively(recovery());
    Files::removeRecursively(at(QStringLiteral("c1.mp4")));
    EXPECT_EQ(snapshot(), before);

    // When even retaining fails, the transaction stays where it is and the sentence says so.
    write(QStringLiteral("Recovery"), "not a folder");
    EXPECT_EQ(failureOf([&] { store.commit(next, stagedThenMissing, false); }),
              "Could not save this capture. Keep Vesk open and free disk space, then retry. Recovery files remain at " + text(pending()) +
                  ". Could not create the folder " + text(recovery()) + ": Not a directory.");
    // Recovery at the next commit tries the same and fails the same way.
    EXPECT_EQ(failureOf([&] { store.commit(next, stagedThenMissing, false); }), "Could not create the folder " + text(recovery()) + ": Not a directory.");
    EXPECT_TRUE(present(QStringLiteral(".pending-save")));
    Files::removeRecursively(recovery());
    Files::removeRecursively(pending());
    makeFolder(QStringLiteral("Elsewhere"));
    // The link leads to a real folder and is refused all the same, so retained files cannot end up
    // outside the place the store names.
    ASSERT_EQ(::symlink("Elsewhere", QFile::encodeName(recovery()).constData()), 0);
    EXPECT_EQ(failureOf([&] { store.commit(next, stagedThenMissing, false); }),
              "The recovery location is not a regular folder. Original files are retained at " + text(pending()) + ".");
}

TEST_F(LibraryStoreFixture, RemovingAMissingFileChangesOnlyTheIndex)
{
    writeGeneration(library, 0);
    store.load();
    QList<CaptureItem> next = generation(0).items;
    // A file change needs an updated index, so one record is altered to get past that check. What
    // is tested is that removing a file that is not there neither fails nor warns.
    next[0].favorite = true;
    EXPECT_EQ(store.commit(next, {Change::remove(QStringLiteral("ghost.png"))}, true), std::nullopt);
    EXPECT_EQ(read(QStringLiteral("library.json")), CaptureItem::encodeIndex(next));
    EXPECT_EQ(read(QStringLiteral("a.png")), "A0");
    EXPECT_EQ(read(QStringLiteral("b.png")), "B0");
}

TEST_F(LibraryStoreFixture, TrashRefusalIsAWarningAndKeepsTheDeletedFiles)
{
    writeGeneration(library, 0);
    store.load();
    trash->refusal = QStringLiteral("The Trash is full.");
    // By the time the Trash refuses, the new files and index are in place, so the commit reports a
    // warning as its result and does not throw or roll back.
    const std::optional<QString> warning = commitNext(store, 0, work());
    ASSERT_EQ(entries(QStringLiteral("Recovery")).size(), 1);
    const QString kept = entries(QStringLiteral("Recovery"))[0];
    EXPECT_TRUE(kept.startsWith(QStringLiteral("Vesk deleted capture ")));
    EXPECT_EQ(warning, QStringLiteral("The library was saved, but cleanup could not finish. Linux could not move the deleted capture to Trash. "
                                      "Its files remain at %1. The Trash is full.").arg(Files::join(recovery(), kept)));
    // The replaced and removed files stay under originals, so a refused Trash loses nothing.
    EXPECT_EQ(read(QStringLiteral("Recovery/") + kept + QStringLiteral("/originals/b.png")), "B0");
    EXPECT_EQ(read(QStringLiteral("library.json")), CaptureItem::encodeIndex(generation(1).items));
    EXPECT_EQ(store.recoveryFolder(), recovery());
    trash->refusal.reset();
    EXPECT_EQ(commitNext(store, 1, work()), std::nullopt) << "a warning leaves the store saving";
}

// The library's disk full as Vesk quits with an edit it could not save: the edit goes to the temporary folder,
// and the next load of this library, and only of this one, names it once.
TEST_F(LibraryStoreFixture, AnEditKeptWhileQuittingOnAFullDiskGoesToTheTemporaryFolderAndIsNamedOnce)
{
    // Only the library sits on the small disk, so the temporary folder still has room. The mount
    // has to come before the library is written, because mounting over a folder hides what it
    // held.
    const SmallDisk disk(library, "64k");
    if (!disk.mounted()) GTEST_SKIP() << disk.reason().toStdString();
    writeGeneration(library, 0);
    LibraryStore quitting(library);
    quitting.load();
    disk.fill();
    const QByteArray picture(8192, 'e');
    const QString folder = quitting.keepUnsavedEdit({Change::data(QStringLiteral("a.png"), picture), Change::data(QStringLiteral("a.vesk"), "P")});
    EXPECT_TRUE(folder.startsWith(QDir::tempPath() + QStringLiteral("/Vesk edit "))) << text(folder);
    EXPECT_EQ(Files::readAll(Files::join(folder, QStringLiteral("a.png"))), picture);
    EXPECT_EQ(Files::readAll(Files::join(folder, QStringLiteral("a.vesk"))), "P");
    // The attempt to use Recovery on the full disk must not leave an empty folder behind.
    EXPECT_FALSE(present(QStringLiteral("Recovery")));

    // Another library loads first and must neither show the notice nor use it up, since the
    // library it belongs to has yet to see it.
    LibraryStore other(root.filePath(QStringLiteral("Other")));
    other.load();
    EXPECT_EQ(other.recoveryNotice(), std::nullopt);
    LibraryStore next(library);
    next.load();
    EXPECT_EQ(next.recoveryNotice(), QStringLiteral("Vesk was closed while an edit could not be saved and Recovery files had no room "
                                                    "for it, so it was kept at %1; move it somewhere safe.").arg(folder));
    // The previous load has used up the notice, so a third store stays silent. Only the notice is
    // gone: the kept files are still there.
    LibraryStore later(library);
    later.load();
    EXPECT_EQ(later.recoveryNotice(), std::nullopt);
    EXPECT_EQ(Files::readAll(Files::join(folder, QStringLiteral("a.png"))), picture);
}
