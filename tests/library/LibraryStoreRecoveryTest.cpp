// Finishing or undoing an interrupted save when the library is next loaded.
#include "helpers/LibraryStoreFixture.h"

#include "library/Json.h"
#include "library/VeskError.h"

#include <functional>

#include <unistd.h>

using namespace vesk;
using namespace vesk::test;

namespace {

using Step = LibraryStore::Step;

const QString rolledBackNotice =
    QStringLiteral("An interrupted save was recovered. Previous captures are restored; the attempted edit is in Recovery files.");
const std::string invalidJournal = "The library recovery record is invalid. No capture files were changed.";

} // namespace

// Each test leaves a save from generation 0 to generation 1 unfinished, alters the files if
// needed, and loads again. That save replaces a.png, adds c1.mp4 and removes b.png. What load does
// depends on library.json: the journal's "before" bytes mean the save is undone, its "after" bytes
// mean it is finished, and other content is refused.
class LibraryStoreRecovery : public LibraryStoreFixture {
protected:
    QString journalPath() const { return at(QStringLiteral(".pending-save/journal.json")); }
    // Parsed afresh from disk on each call, so changing the result does nothing until setJournal
    // writes it back.
    Json::Sorted journal() const { return Json::parse(Files::readAll(journalPath()), QStringLiteral("journal")); }
    void setJournal(const Json::Sorted& value) const { Files::writeAtomically(journalPath(), Json::encode(value)); }
    // Carries an interrupted save past its commit point by hand, by putting the journal's "after"
    // bytes in place as the index. It needs a journal whose "after" is valid base64.
    void writeAfterIndex() const
    {
        write(QStringLiteral("library.json"), *Json::decodeBase64(QString::fromStdString(journal()["after"].get<std::string>())));
    }
    // Removes the whole library first, including any Recovery folder and open transaction, so that
    // one case cannot affect the next.
    void rebuild(const Step& at) const
    {
        Files::removeRecursively(library);
        interrupt(at);
    }
};

TEST_F(LibraryStoreRecovery, JournalIsCompactSortedJson)
{
    interrupt(Step::index());
    const Json::Sorted written = journal();
    // Parsing and encoding again gives the same bytes only if the file was already compact with
    // sorted keys.
    EXPECT_EQ(Json::encode(written), Files::readAll(journalPath()));
    EXPECT_EQ(Json::base64At(written, "before"), CaptureItem::encodeIndex(generation(0).items));
    EXPECT_EQ(Json::base64At(written, "after"), CaptureItem::encodeIndex(generation(1).items));
    // The keys inside an entry are sorted, but the entries keep the order in which the save
    // publishes them: a.png, c1.mp4, then b.png.
    EXPECT_EQ(Json::encode(written["entries"]),
              R"([{"hadOriginal":true,"name":"a.png","removes":false},{"hadOriginal":false,"name":"c1.mp4","removes":false},)"
              R"({"hadOriginal":true,"name":"b.png","removes":true}])");
    EXPECT_EQ(written["trash"], true);
    EXPECT_EQ(written["version"], 1);
}

// A save cut short before its journal leaves the library as it was: what it staged is set aside silently when
// the user could use it, and removed when it holds only write fragments and copies of what the library has.
TEST_F(LibraryStoreRecovery, StagingCutShortIsSetAsideOnlyWhenItHoldsSomethingToKeep)
{
    // Each case builds a .pending-save folder without a journal, so load has no record to undo or
    // finish and must judge the folder by its contents.
    const struct {
        const char* name;
        std::function<void()> stage;
        const char* kept; // the file Recovery then holds, or nullptr for a removed folder
    } cases[] = {
        {"write fragments and a truncated backup",
         [&] {
             // The backup holds "A", a cut-off copy of "A0". Nothing is lost with it, because
             // without a journal the save has not yet touched a.png itself.
             write(QStringLiteral(".pending-save/.journal.json.2B5C0E8A-6D1F-4D6E-9A57-0C1B2D3E4F50.tmp"), "{\"after\":\"W3");
             write(QStringLiteral(".pending-save/proposed/.new.png.5E0B1C2D-3A4F-4B6C-8D7E-9F0A1B2C3D4E.tmp"), "\x89PN");
             write(QStringLiteral(".pending-save/originals/a.png"), "A");
         },
         nullptr},
        {"a staged file the library holds already",
         [&] {
             makeFolder(QStringLiteral(".pending-save/proposed"));
             // A hard link makes the staged name and the library's a.png the same file, so
             // removing the staged one loses nothing. The "an edit staged" case uses the same name
             // with other bytes and must be kept, so the name alone cannot decide.
             ASSERT_EQ(::link(QFile::encodeName(at(QStringLiteral("a.png"))).constData(),
                              QFile::encodeName(at(QStringLiteral(".pending-save/proposed/a.png"))).constData()), 0);
         },
         nullptr},
        {"a new capture staged", [&] { write(QStringLiteral(".pending-save/proposed/new.png"), "N"); }, "proposed/new.png"},
        {"an edit staged", [&] { write(QStringLiteral(".pending-save/proposed/a.png"), "A1"); }, "proposed/a.png"},
        {"a file of another kind", [&] { write(QStringLiteral(".pending-save/notes.txt"), "T"); }, "notes.txt"},
    };
    for (const auto& scenario : cases) {
        SCOPED_TRACE(scenario.name);
        Files::removeRecursively(library);
        writeGeneration(library, 0);
        scenario.stage();
        // Read before the load, which takes .pending-save away; the bytes are compared later with
        // the copy in Recovery.
        const QByteArray kept = scenario.kept ? read(QStringLiteral(".pending-save/") + QString::fromUtf8(scenario.kept)) : QByteArray();
        const QByteArray index = read(QStringLiteral("library.json"));
        LibraryStore reloaded(library);
        EXPECT_EQ(reloaded.load(), generation(0).items);
        EXPECT_EQ(reloaded.recoveryNotice(), std::nullopt);
        EXPECT_FALSE(present(QStringLiteral(".pending-save")));
        EXPECT_EQ(read(QStringLiteral("library.json")), index);
        EXPECT_EQ(read(QStringLiteral("a.png")), "A0");
        if (!scenario.kept) {
            EXPECT_FALSE(present(QStringLiteral("Recovery")));
            EXPECT_EQ(reloaded.recoveryFolder(), std::nullopt);
            continue;
        }
        EXPECT_EQ(reloaded.recoveryFolder(), recovery());
        // The name of the folder inside Recovery is not fixed, so it is taken from the listing.
        // There must be exactly one entry before the first is used; below it the staged path, such
        // as proposed/new.png, is unchanged.
        ASSERT_EQ(entries(QStringLiteral("Recovery")).size(), 1);
        EXPECT_EQ(read(QStringLiteral("Recovery/") + entries(QStringLiteral("Recovery"))[0] + QLatin1Char('/') + QString::fromUtf8(scenario.kept)), kept);
        // Only the owner may open the folder, since it holds the user's captures.
        EXPECT_EQ(modeOf(recovery()), 0700u);
    }
}

TEST_F(LibraryStoreRecovery, InterruptedSaveIsRolledBackBeforeItsCommitPoint)
{
    // The stops are before any file is published, with a.png and c1.mp4 published, and with all
    // files done but the index still old. Even the last is undone, because only the new index
    // commits a save.
    for (const Step& at : {Step::publish(QStringLiteral("a.png")), Step::publish(QStringLiteral("b.png")), Step::index()}) {
        rebuild(at);
        LibraryStore next(library);
        EXPECT_EQ(next.load(), generation(0).items);
        EXPECT_EQ(next.recoveryNotice(), rolledBackNotice);
        // c1.mp4 is missing from the list: it had no original, so undoing the save deletes it
        // instead of restoring something.
        EXPECT_EQ(entries(), (QStringList{QStringLiteral("Recovery"), QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("library.json")}));
        EXPECT_EQ(read(QStringLiteral("a.png")), "A0");
        EXPECT_EQ(read(QStringLiteral("b.png")), "B0");
        EXPECT_EQ(next.recoveryFolder(), recovery());
        EXPECT_EQ(entries(QStringLiteral("Recovery")).size(), 1);
    }
}

TEST_F(LibraryStoreRecovery, InterruptedSaveIsFinishedAfterItsCommitPoint)
{
    // At this stop all capture files are already in their new state. Once the new index is
    // written, load has only the clean-up left and reports no recovery.
    interrupt(Step::index());
    writeAfterIndex();
    EXPECT_EQ(store.load(), generation(1).items);
    EXPECT_EQ(store.recoveryNotice(), std::nullopt);
    EXPECT_FALSE(present(QStringLiteral(".pending-save")));
    EXPECT_EQ(trash->trashed.size(), 1) << "the deletion's transaction goes to the Trash";
    EXPECT_EQ(read(QStringLiteral("c1.mp4")), "C1");
    EXPECT_FALSE(present(QStringLiteral("b.png")));
}

TEST_F(LibraryStoreRecovery, SaveIntoALibraryWithoutIndexIsUndoneOrFinished)
{
    for (const bool reachedCommitPoint : {false, true}) {
        Files::removeRecursively(library);
        LibraryStore first(library);
        first.load();
        // The publish steps pass and the first other one, the index, throws. So a.png is already
        // in the library while library.json does not exist.
        first.checkpoint = [](const Step& step) {
            if (step.kind != Step::Kind::publish) throw VeskError(QStringLiteral("The hook stopped."));
        };
        const CaptureItem item = scenarioRecord(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"), QStringLiteral("a.png"), 0);
        failureOf([&] { first.commit({item}, {LibraryStore::Change::data(item.filename, "A")}, false); });
        // With no index to go back to, the journal leaves "before" out altogether. Undoing such a
        // save must therefore end without a library.json, not with an empty one.
        ASSERT_FALSE(Json::has(journal(), "before"));
        if (reachedCommitPoint) writeAfterIndex();

        // Without the new index the load gives no items and a.png is deleted again, with a notice.
        // With it, the one record and its file stay and there is no notice.
        LibraryStore next(library);
        EXPECT_EQ(next.load().size(), reachedCommitPoint ? 1 : 0);
        EXPECT_EQ(present(QStringLiteral("a.png")), reachedCommitPoint);
        EXPECT_EQ(present(QStringLiteral("library.json")), reachedCommitPoint);
        EXPECT_EQ(next.recoveryNotice().has_value(), !reachedCommitPoint);
        EXPECT_FALSE(present(QStringLiteral(".pending-save")));
    }
}

TEST_F(LibraryStoreRecovery, UnusableJournalsChangeNothing)
{
    interrupt(Step::index());
    const Json::Sorted good = journal();
    // The same record twice: valid base64 and valid JSON, but an index that must be refused for
    // its repeated id.
    const QString duplicateIds = Json::base64Text(CaptureItem::encodeIndex({generation(1).items[0], generation(1).items[0]}));
    // Three layers refuse with their own sentences: the journal's rules, the checks on the index
    // inside "after", and the typed JSON readers for a missing or undecodable value. "before" may
    // not equal "after", because library.json could then not tell an undo from a finish.
    const struct {
        const char* what;
        std::function<void(Json::Sorted&)> change;
        std::string sentence;
    } cases[] = {
        {"version 2", [](Json::Sorted& j) { j["version"] = 2; }, invalidJournal},
        {"no entries", [](Json::Sorted& j) { j["entries"] = Json::Sorted::array(); }, invalidJournal},
        {"same entry twice", [](Json::Sorted& j) { j["entries"].push_back(j["entries"][0]); }, invalidJournal},
        {"entry named library.json", [](Json::Sorted& j) { j["entries"][0]["name"] = "library.json"; }, invalidJournal},
        {"entry outside the folder", [](Json::Sorted& j) { j["entries"][0]["name"] = "../a.png"; }, invalidJournal},
        {"before equals after", [](Json::Sorted& j) { j["before"] = j["after"]; }, invalidJournal},
        {"after with a repeated id", [&](Json::Sorted& j) { j["after"] = Json::text(duplicateIds); },
         "The library index contains duplicate or invalid capture records. Its files were left untouched."},
        {"missing key", [](Json::Sorted& j) { j.erase("trash"); }, "The required value \"trash\" is missing."},
        {"not base64", [](Json::Sorted& j) { j["after"] = "***"; }, "The value \"after\" must be base64 data."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the good journal each time, so a case fails for its own change alone.
        Json::Sorted changed = good;
        c.change(changed);
        setJournal(changed);
        const std::string before = snapshot();
        EXPECT_EQ(failureOf([&] { LibraryStore(library).load(); }), c.sentence);
        EXPECT_EQ(snapshot(), before);
    }
    // The text is one byte long, and the error is placed at byte 2, just past its end.
    Files::writeAtomically(journalPath(), "{");
    EXPECT_EQ(failureOf([&] { LibraryStore(library).load(); }), "The library recovery record is not valid JSON (syntax error at byte 2).");
}

TEST_F(LibraryStoreRecovery, RefusesWhatItCannotTrust)
{
    const QString originals = at(QStringLiteral(".pending-save/originals"));
    // The cases damage the transaction folder, the journal, the index and the backups in turn. An
    // index that matches neither side of the journal means something else wrote to the library, so
    // neither undoing nor finishing may go ahead.
    const struct {
        const char* what;
        std::function<void()> damage;
        std::string sentence;
    } cases[] = {
        {"transaction is a file", [&] { Files::removeRecursively(pending()); write(QStringLiteral(".pending-save"), "x"); },
         "The recovery location is not a regular folder. It was left untouched."},
        {"transaction is a link", [&] {
             // The link leads to the complete, valid transaction under another name. It is refused
             // for being a link, not for what it contains.
             Files::rename(pending(), at(QStringLiteral("Elsewhere")));
             ASSERT_EQ(::symlink("Elsewhere", QFile::encodeName(pending()).constData()), 0);
         }, "The recovery location is not a regular folder. It was left untouched."},
        {"journal is a folder", [&] { Files::removeFile(journalPath()); makeFolder(QStringLiteral(".pending-save/journal.json")); },
         "Expected a regular file at " + text(journalPath()) + ". It was left untouched."},
        {"index edited meanwhile", [&] { write(QStringLiteral("library.json"), "[]"); },
         "The library changed during an interrupted save. Recovery files are at " + text(pending()) + "; they have not been overwritten."},
        {"backup folder gone", [&] { Files::removeRecursively(originals); }, "The original capture backup folder is unavailable."},
        {"backup missing", [&] { Files::removeFile(Files::join(originals, QStringLiteral("b.png"))); },
         "An original capture backup is unavailable: b.png."},
        {"backup is a folder", [&] {
             Files::removeFile(Files::join(originals, QStringLiteral("b.png")));
             makeFolder(QStringLiteral(".pending-save/originals/b.png"));
         }, "Expected a regular file at " + text(Files::join(originals, QStringLiteral("b.png"))) + ". It was left untouched."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // a.png and c1.mp4 are already published; the check pass must stop before restoring a.png.
        rebuild(Step::publish(QStringLiteral("b.png")));
        c.damage();
        // Taken after the damage, so it shows only what load does. If files were restored while
        // the backups were still being checked, a missing b.png backup would be found too late,
        // with a.png already put back.
        const std::string before = snapshot();
        LibraryStore next(library);
        EXPECT_EQ(failureOf([&] { next.load(); }), c.sentence);
        EXPECT_EQ(snapshot(), before);
        // The same store object is used on purpose: after a failed load it refuses even an empty
        // commit, so a save cannot overwrite a library it could not read.
        EXPECT_EQ(failureOf([&] { next.commit({}, {}, false); }),
                  "The library could not be loaded. Its files have been left untouched. Repair the library and reopen Vesk before saving.");
    }
}

TEST_F(LibraryStoreRecovery, RollbackNeverDeletesAFileTheOldIndexLists)
{
    // Builds one journal entry. With both flags false it claims that the save added the file,
    // which would make undoing the save delete it.
    const auto entry = [](const char* name, bool hadOriginal, bool removes) {
        Json::Sorted line;
        line["name"] = name;
        line["hadOriginal"] = hadOriginal;
        line["removes"] = removes;
        return line;
    };
    // The first two entries claim an added file that the new index does not list, so the journal
    // is refused. The last two are accepted, yet their files must survive: b.png has no backup to
    // restore from but is still in place, and a.png is listed by the old index, which outweighs
    // the entry's claim that it is new.
    const struct {
        const char* what;
        Json::Sorted line;
        bool refused;
    } cases[] = {
        {"b.png added although the new index drops it", entry("b.png", false, false), true},
        {"a file no record of the new index owns", entry("notes.txt", false, false), true},
        {"b.png removed without a backup", entry("b.png", false, true), false},
        {"a.png added although the old index lists it", entry("a.png", false, false), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rebuild(Step::publish(QStringLiteral("a.png"))); // nothing published yet
        write(QStringLiteral("notes.txt"), "mine");
        Json::Sorted changed = journal();
        // The single entry replaces the whole list, so the outcome depends on it alone.
        changed["entries"] = Json::Sorted::array({c.line});
        setJournal(changed);
        const std::string before = snapshot();
        LibraryStore next(library);
        if (c.refused) {
            EXPECT_EQ(failureOf([&] { next.load(); }), invalidJournal);
            EXPECT_EQ(snapshot(), before);
        } else {
            EXPECT_EQ(next.load(), generation(0).items);
            EXPECT_EQ(next.recoveryNotice(), rolledBackNotice);
        }
        // Checked for refused and accepted journals alike: in neither case may a file be lost.
        EXPECT_EQ(read(QStringLiteral("a.png")), "A0");
        EXPECT_EQ(read(QStringLiteral("b.png")), "B0");
        EXPECT_EQ(read(QStringLiteral("notes.txt")), "mine");
    }
}

TEST_F(LibraryStoreRecovery, RollbackStoppedByAFolderResumesOnTheNextLoad)
{
    // a.png and c1.mp4 are published at this stop. Undoing has to delete c1.mp4, and the folder
    // put in its place blocks that. The blockage shows up only while files are being restored,
    // after a.png is back.
    interrupt(Step::publish(QStringLiteral("b.png")));
    Files::removeFile(at(QStringLiteral("c1.mp4")));
    makeFolder(QStringLiteral("c1.mp4"));
    EXPECT_EQ(failureOf([&] { LibraryStore(library).load(); }),
              "Expected a regular file at " + text(at(QStringLiteral("c1.mp4"))) + ". It was left untouched.");
    EXPECT_EQ(read(QStringLiteral("a.png")), "A0") << "entries before the folder stay restored";
    // The journal has to outlive the failed attempt, since the next load needs it to start again.
    EXPECT_TRUE(present(QStringLiteral(".pending-save/journal.json")));

    // The second load goes over a.png again, already restored, and finds c1.mp4 already gone. Both
    // must be accepted, so each undo step has to be repeatable.
    Files::removeRecursively(at(QStringLiteral("c1.mp4")));
    EXPECT_EQ(store.load(), generation(0).items);
    EXPECT_EQ(store.recoveryNotice(), rolledBackNotice);
    EXPECT_EQ(read(QStringLiteral("b.png")), "B0");
}

TEST_F(LibraryStoreRecovery, FinishThatFailsIsANoticeUntilItSucceeds)
{
    interrupt(Step::index());
    writeAfterIndex();
    // A regular file takes the name of the Recovery folder, so the clean-up cannot create it. The
    // new index is already in place, so load still succeeds with generation 1 and reports the
    // trouble only as a notice.
    write(QStringLiteral("Recovery"), "in the way");
    EXPECT_EQ(store.load(), generation(1).items);
    const QString notice = QStringLiteral("Your library was saved. Cleanup still needs attention: Could not create the folder %1: Not a directory.").arg(recovery());
    EXPECT_EQ(store.recoveryNotice(), notice);
    // The unfinished transaction stays in .pending-save, so that is the folder to show the user,
    // not Recovery.
    EXPECT_EQ(store.recoveryFolder(), pending());

    // A new save needs .pending-save for itself, so it is refused with the same notice while the
    // old transaction is still there.
    EXPECT_EQ(failureOf([&] { commitNext(store, 1, work()); }), text(notice));
    Files::removeFile(recovery());
    // With the obstacle gone, the commit itself clears the old transaction and then saves
    // generation 2, with no reload in between. The two trashed items are the old transaction and
    // the one from this commit.
    EXPECT_EQ(commitNext(store, 1, work()), std::nullopt);
    EXPECT_EQ(read(QStringLiteral("library.json")), CaptureItem::encodeIndex(generation(2).items));
    EXPECT_EQ(trash->trashed.size(), 2);
}
