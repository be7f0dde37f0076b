/*
 * Runs the style repository against real files in the fixture's folder and checks both what it
 * answers and what it leaves on disk. Saves, renames and removals go through awaited tasks, and
 * the tests then compare the returned style, the listed styles, the raw index bytes and the
 * picture files. Expected failures are compared as whole sentences. A repository keeps its list in
 * memory after reading it, so tests that are about the file on disk build a new repository on the
 * same folder.
 */
#include "StyleFixtures.h"

#include "library/CancellationError.h"
#include "library/ImageTools.h"
#include "library/Json.h"
#include "library/VeskError.h"
#include "styles/CaptureStyleRepository.h"
#include "support/AwaitTask.h"
#include "support/PngHeader.h"

#include <QFileInfo>

#include <sys/stat.h>

using namespace vesk;
using namespace vesk::testing;
using vesk::test::awaitTask;

namespace {

// These sentences are matched to the letter, typographic apostrophe included, so a change of
// wording in the repository has to be made here too.
const QString unreadableFile = QStringLiteral("The saved styles file could not be read. It has been left unchanged.");
const QString duplicateName = QStringLiteral("A style with that name already exists. Choose another name, or update the existing style.");
const QString goneStyle = QStringLiteral("This style is no longer available.");
const QString missingPicture = QStringLiteral("This style’s background image is missing or unreadable. Choose an image and update the style.");
const QString pictureTooLarge = QStringLiteral("Choose a background image up to 8,192 pixels per side before saving this style.");

// The sentence the awaited operation fails with; empty when it succeeds.
template<typename T>
QString failure(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const std::exception& error) {
        // Only the message is kept, so a test that cares about the type of the exception, as for a
        // cancelled save, has to await the task itself.
        return describe(error);
    }
    return {};
}

// Builds the index without the repository, so a test can write lists that a save would refuse,
// such as 101 styles, a repeated id or another version.
QByteArray indexOf(const QList<SavedCaptureStyle>& styles, int version = 1)
{
    Json::Sorted list = Json::Sorted::array();
    for (const SavedCaptureStyle& style : styles) list.push_back(style.toJson());
    return Json::encode(Json::Sorted{{"version", version}, {"styles", list}});
}

// The names run from "Style 0" to "Style count-1", so none repeats. Nothing is written to disk,
// and pictures that the styles refer to do not exist as files.
QList<SavedCaptureStyle> manyStyles(int count, bool withPictures = false)
{
    QList<SavedCaptureStyle> styles;
    for (int i = 0; i < count; ++i) {
        styles.append(savedStyle(QStringLiteral("Style %1").arg(i), withPictures ? QStringLiteral("Custom image") : QStringLiteral("Paper")));
    }
    return styles;
}

QStringList sortedNames(const QUuid& a, const QUuid& b)
{
    QStringList names{SavedCaptureStyle::pictureFileName(a), SavedCaptureStyle::pictureFileName(b)};
    // Ids are random, so the pair is sorted to compare with the folder listing whichever was made
    // first.
    names.sort();
    return names;
}

class CaptureStyleRepositoryTest : public StylesFolder {
protected:
    CaptureStyleRepository repository{directory()};

    SavedCaptureStyle save(const QString& name, CapturePresentation presentation, std::optional<QUuid> replacing = std::nullopt)
    {
        return awaitTask(repository.save(name, std::move(presentation), replacing));
    }
    QList<SavedCaptureStyle> list() { return awaitTask(repository.list()); }
};

TEST_F(CaptureStyleRepositoryTest, MissingIndexIsAnEmptyListAndCreatesNothing)
{
    // Listing must not create the folder as a side effect; the next check looks for it.
    EXPECT_TRUE(list().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(root_.filePath(QStringLiteral("Vesk"))));
}

TEST_F(CaptureStyleRepositoryTest, RefusedIndexesAreLeftByteIdentical)
{
    QList<SavedCaptureStyle> sharedPicture = manyStyles(2, true);
    // Two styles naming one picture file must be refused: removing either would take the other's
    // background with it.
    sharedPicture[1].imageID = sharedPicture[0].imageID;
    QList<SavedCaptureStyle> sharedID = manyStyles(2);
    sharedID[1].id = sharedID[0].id;
    QList<SavedCaptureStyle> badStyle = manyStyles(3);
    // Only the middle style is bad, yet the whole index is refused. The sentence is the one for an
    // invalid style, not the one for an unreadable file.
    badStyle[1].padding = 500.5;
    struct Case {
        const char* what;
        QByteArray bytes;
        QString sentence;
    };
    const Case cases[] = {
        {"101 styles", indexOf(manyStyles(101)), unreadableFile},
        {"version 2", indexOf(manyStyles(1), 2), unreadableFile},
        {"a repeated picture", indexOf(sharedPicture), unreadableFile},
        {"a repeated id", indexOf(sharedID), unreadableFile},
        {"a style breaking the rules", indexOf(badStyle), SavedCaptureStyle::invalidSentence()},
    };
    for (const Case& c : cases) {
        // A new repository per case, so that no answer comes from a list read for an earlier one.
        CaptureStyleRepository fresh(directory());
        writeIndex(c.bytes);
        EXPECT_EQ(failure(fresh.list()), c.sentence) << c.what;
        // Nothing can change the store while its index is refused.
        EXPECT_EQ(failure(fresh.save(QStringLiteral("New"), look(), std::nullopt)), c.sentence) << c.what;
        // Compared after both the read and the attempted save, so neither may rewrite, repair or
        // reformat the file.
        EXPECT_EQ(indexBytes(), c.bytes) << c.what;
    }
}

TEST_F(CaptureStyleRepositoryTest, ReadsLimitsExactly)
{
    // One hundred is the largest list that is read; the test above has 101 refused.
    const QList<SavedCaptureStyle> hundred = manyStyles(100);
    writeIndex(indexOf(hundred));
    EXPECT_EQ(list(), hundred);

    // Styles without pictures never count as sharing one.
    const QList<SavedCaptureStyle> plain = manyStyles(3);
    QByteArray full = indexOf(plain);
    // JSON allows trailing spaces, so the file grows to exactly maxIndexBytes while its meaning
    // stays the same.
    full.append(QByteArray(CaptureStyleRepository::maxIndexBytes - full.size(), ' '));
    writeIndex(full);
    EXPECT_EQ(awaitTask(CaptureStyleRepository(directory()).list()), plain);

    // One byte over the limit. The content is still valid, so the size alone causes the refusal,
    // and it has its own sentence.
    writeIndex(full + ' ');
    EXPECT_EQ(failure(CaptureStyleRepository(directory()).list()), QStringLiteral("The saved styles file is too large to open."));
}

TEST_F(CaptureStyleRepositoryTest, WritesACompactIndexInAPrivateFolder)
{
    // Blanks around a name are trimmed, the line break at the end included, while a line break
    // within a name is refused. The padding of 60.25 checks that fractions survive the trip
    // through the file.
    const SavedCaptureStyle saved = save(QStringLiteral("  Day/Night \n"), look(QStringLiteral("Sunset"), 60.25));
    EXPECT_EQ(saved.name, QStringLiteral("Day/Night"));

    const QByteArray bytes = indexBytes();
    EXPECT_FALSE(bytes.contains('\n'));
    // The slash is stored escaped as \/, which parses back to a plain slash, as the comparison
    // with a newly read list shows.
    EXPECT_TRUE(bytes.contains(R"("name":"Day\/Night")")) << bytes.constData();
    const Json::Sorted index = Json::parse(bytes, QStringLiteral("index"));
    EXPECT_EQ(index.at("version"), 1);
    EXPECT_EQ(awaitTask(CaptureStyleRepository(directory()).list()), QList<SavedCaptureStyle>{saved});

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(directory()).constData(), &info), 0);
    // The mask keeps the permission bits and drops the file type; 0700 gives access to the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(CaptureStyleRepositoryTest, NamesAreComparedWithoutCaseOrAccents)
{
    const SavedCaptureStyle cafe = save(QStringLiteral("Café"), look());
    const SavedCaptureStyle dark = save(QStringLiteral("Dark"), look(QStringLiteral("Midnight")));

    // "Café" and "cafe" count as the same name, for a new style as well as for a rename.
    EXPECT_EQ(failure(repository.save(QStringLiteral("cafe"), look(), std::nullopt)), duplicateName);
    EXPECT_EQ(failure(repository.rename(dark.id, QStringLiteral("CAFÉ"))), duplicateName);
    // The style's own name is no conflict: an update under it, or a change of letter case only.
    EXPECT_EQ(save(QStringLiteral("cafe"), look(QStringLiteral("Paper")), cafe.id).name, QStringLiteral("cafe"));
    awaitTask(repository.rename(dark.id, QStringLiteral(" DARK ")));

    const QString badName = QStringLiteral("Give the style a name between 1 and 60 characters, on one line.");
    // Blanks alone trim to nothing, 61 characters are one too many, and a line break or an
    // invisible joiner inside the name is refused even though the length is fine.
    for (const QString& name : {QStringLiteral("   "), QString(61, QLatin1Char('x')), QStringLiteral("Two\nlines"), QStringLiteral("A\u200DB")}) {
        EXPECT_EQ(failure(repository.save(name, look(), std::nullopt)), badName) << name.toStdString();
        EXPECT_EQ(failure(repository.rename(dark.id, name)), badName) << name.toStdString();
    }
    // The length is taken after trimming: 62 characters are typed, 60 remain, and the name is
    // accepted.
    EXPECT_EQ(save(QStringLiteral(" ") + QString(60, QLatin1Char('x')) + QStringLiteral(" "), look()).name, QString(60, QLatin1Char('x')));

    const QList<SavedCaptureStyle> styles = list();
    ASSERT_EQ(styles.size(), 3);
    // The update kept both the id and the first place in the list, although name and background
    // changed.
    EXPECT_EQ(styles[0].id, cafe.id);
    EXPECT_EQ(styles[0].background, QStringLiteral("Paper"));
    EXPECT_EQ(styles[1].name, QStringLiteral("DARK"));
}

TEST_F(CaptureStyleRepositoryTest, RefusalsLeaveTheStoreAsItWas)
{
    const SavedCaptureStyle kept = save(QStringLiteral("Kept"), look());
    const QByteArray before = indexBytes();
    EXPECT_EQ(failure(repository.save(QStringLiteral("Wide"), look(QStringLiteral("Mint"), 500.5), std::nullopt)), SavedCaptureStyle::invalidSentence());
    // "Ocean" is no background that a style may have, so it is refused like a padding out of
    // range.
    EXPECT_EQ(failure(repository.save(QStringLiteral("Ocean"), look(QStringLiteral("Ocean")), std::nullopt)), SavedCaptureStyle::invalidSentence());
    // A custom background without any picture gets the same sentence as one that is too large.
    EXPECT_EQ(failure(repository.save(QStringLiteral("Custom"), look(QStringLiteral("Custom image")), std::nullopt)), pictureTooLarge);
    // 8193 is one pixel over the limit on a single side; a picture 8192 wide is saved in a later
    // test.
    EXPECT_EQ(failure(repository.save(QStringLiteral("Custom"), look(QStringLiteral("Custom image"), 10, picture(8193, 10)), std::nullopt)), pictureTooLarge);
    // Replacing an id that is not in the list fails instead of adding a new style.
    EXPECT_EQ(failure(repository.save(QStringLiteral("Kept 2"), look(), QUuid::createUuid())), goneStyle);
    EXPECT_EQ(failure(repository.rename(QUuid::createUuid(), QStringLiteral("Other"))), goneStyle);
    EXPECT_EQ(failure(repository.remove(QUuid::createUuid())), goneStyle);

    // A cancelled save stops before any file is written.
    auto cancelled = std::make_shared<std::atomic<bool>>(true);
    // The flag is set before the save begins, so the outcome does not depend on timing. Everything
    // else about this style is valid, which leaves cancellation as the one reason to stop.
    EXPECT_THROW(awaitTask(repository.save(QStringLiteral("Custom"), look(QStringLiteral("Custom image"), 10, picture(20, 20)), std::nullopt, cancelled)),
                 CancellationError);

    // The index on disk, the picture files and the list are checked separately, since a failed
    // save could leave a stray picture behind while the index looks right.
    EXPECT_EQ(indexBytes(), before);
    EXPECT_TRUE(pictures().isEmpty());
    EXPECT_EQ(list(), QList<SavedCaptureStyle>{kept});
}

TEST_F(CaptureStyleRepositoryTest, HoldsAtMostAHundredStylesButUpdatesThem)
{
    const QList<SavedCaptureStyle> hundred = manyStyles(100);
    writeIndex(indexOf(hundred));
    EXPECT_EQ(failure(repository.save(QStringLiteral("One more"), look(), std::nullopt)),
              QStringLiteral("You can save up to 100 styles. Remove one before adding another."));
    // Replacing a style adds none, so it works with the list full, and the style keeps its id and
    // its place at 50.
    const SavedCaptureStyle updated = save(hundred[50].name, look(QStringLiteral("Midnight")), hundred[50].id);
    EXPECT_EQ(updated.id, hundred[50].id);
    EXPECT_EQ(list().at(50), updated);
}

TEST_F(CaptureStyleRepositoryTest, KeepsOnePictureFilePerCustomStyle)
{
    const SavedCaptureStyle first = save(QStringLiteral("Photo"), look(QStringLiteral("Custom image"), 20, picture(40, 30, Qt::red)));
    // 8192 pixels is the longest side allowed; a height of 1 keeps the picture small.
    const SavedCaptureStyle other = save(QStringLiteral("Other"), look(QStringLiteral("Custom image"), 20, picture(8192, 1, Qt::green)));
    ASSERT_TRUE(first.imageID);
    EXPECT_EQ(pictures(), sortedNames(*first.imageID, *other.imageID));

    const SavedCaptureStyle updated = save(QStringLiteral("Photo"), look(QStringLiteral("Custom image"), 30, picture(50, 20, Qt::blue)), first.id);
    ASSERT_TRUE(updated.imageID);
    EXPECT_EQ(updated.id, first.id);
    // A new picture gets a new id and file instead of overwriting the old one, so the old picture
    // is still whole if the index cannot be written. Once the update succeeds, the old file is
    // gone.
    EXPECT_NE(updated.imageID, first.imageID);
    EXPECT_EQ(list().first(), updated);
    EXPECT_EQ(pictures(), sortedNames(*updated.imageID, *other.imageID));

    const CapturePresentation applied = awaitTask(repository.presentation(first.id));
    ASSERT_TRUE(applied.customImage);
    // The first picture was 40 × 30 and red, so both size and colour show that the new file is the
    // one being read.
    EXPECT_EQ(applied.customImage->size(), QSize(50, 20));
    EXPECT_EQ(applied.customImage->pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_EQ(applied.padding, 30);

    // An update to a look without a picture clears the picture id and deletes its file, and leaves
    // the other style's file alone.
    const SavedCaptureStyle mint = save(QStringLiteral("Photo"), look(), first.id);
    EXPECT_FALSE(mint.imageID);
    EXPECT_EQ(pictures(), QStringList{SavedCaptureStyle::pictureFileName(*other.imageID)});
    EXPECT_FALSE(awaitTask(repository.presentation(first.id)).customImage);

    awaitTask(repository.remove(other.id));
    EXPECT_TRUE(pictures().isEmpty());
    EXPECT_EQ(list(), QList<SavedCaptureStyle>{mint});
}

TEST_F(CaptureStyleRepositoryTest, FailedIndexWriteTakesTheNewPictureBack)
{
    const SavedCaptureStyle photo = save(QStringLiteral("Photo"), look(QStringLiteral("Custom image"), 20, picture(40, 30)));
    // The list is in memory now; an index that cannot be replaced makes the next commit fail.
    Files::removeFile(indexPath());
    // A folder with something in it now stands where the index belongs, and a file cannot be moved
    // over that.
    QDir().mkpath(indexPath() + QStringLiteral("/blocked"));
    EXPECT_FALSE(failure(repository.save(QStringLiteral("Photo"), look(QStringLiteral("Custom image"), 20, picture(10, 10)), photo.id)).isEmpty());
    // One file left, and it is the old one: the picture written for the failed save has been taken
    // away again.
    EXPECT_EQ(pictures(), QStringList{SavedCaptureStyle::pictureFileName(*photo.imageID)});
    // Removal must update the index before it deletes the picture. In the other order this failure
    // would leave a listed style without its background.
    EXPECT_FALSE(failure(repository.remove(photo.id)).isEmpty());
    EXPECT_EQ(pictures(), QStringList{SavedCaptureStyle::pictureFileName(*photo.imageID)});
    // The list in memory has to match the last index that was written, not the change that failed.
    EXPECT_EQ(list(), QList<SavedCaptureStyle>{photo});
}

TEST_F(CaptureStyleRepositoryTest, MissingOrBrokenPicturesAreReported)
{
    const SavedCaptureStyle photo = save(QStringLiteral("Photo"), look(QStringLiteral("Custom image"), 20, picture(40, 30)));
    const QString path = directory() + QLatin1Char('/') + SavedCaptureStyle::pictureFileName(*photo.imageID);
    // Besides checking the preview, this call puts it in the cache, which the check after the
    // removal relies on.
    ASSERT_TRUE(awaitTask(repository.thumbnail(photo.id)));

    Files::removeFile(path);
    EXPECT_EQ(failure(repository.presentation(photo.id)), missingPicture);
    // The preview drawn before the picture went is still in the cache.
    EXPECT_TRUE(awaitTask(repository.thumbnail(photo.id)));

    // Refused from the file size or the declared size before any pixel is decoded.
    QByteArray huge = ImageTools::png(picture(4, 4));
    // A valid 4 × 4 picture with zeros appended up to one byte over maxImageBytes, so the size of
    // the file is the one thing wrong with it.
    huge.append(QByteArray(CaptureStyleRepository::maxImageBytes + 1 - huge.size(), '\0'));
    for (const QByteArray& bytes : {QByteArray("not a picture"), vesk::test::pngDeclaring(8193, 1), vesk::test::pngDeclaring(1, 0), huge}) {
        QFile broken(path);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write(bytes);
        broken.close();
        EXPECT_EQ(failure(repository.presentation(photo.id)), missingPicture) << bytes.size();
    }
    // The rename drops the cached preview, so the next request has to go back to the broken file
    // and fails.
    awaitTask(repository.rename(photo.id, QStringLiteral("Photo 2")));
    EXPECT_EQ(failure(repository.thumbnail(photo.id)), missingPicture);
    EXPECT_EQ(failure(repository.presentation(QUuid::createUuid())), goneStyle);
}

TEST_F(CaptureStyleRepositoryTest, PreviewsArePaddedAtAThirdAndCachedUntilAChange)
{
    struct Case {
        const char* background;
        double padding;
        QSize size;
    };
    // A third of 60 is 20 on each side, so 160 × 100 becomes 200 × 140. A third of 300 would be
    // 100, but 240 × 180 shows only 40 on each side: the margin is capped. "None" has no margin
    // whatever its padding.
    for (const Case& c : {Case{"None", 300, {160, 100}}, Case{"Mint", 300, {240, 180}}, Case{"Mint", 60, {200, 140}}}) {
        const SavedCaptureStyle style = save(QStringLiteral("%1 %2").arg(QLatin1String(c.background)).arg(c.padding),
                                             look(QString::fromLatin1(c.background), c.padding));
        const std::optional<QImage> preview = awaitTask(repository.thumbnail(style.id));
        ASSERT_TRUE(preview) << c.background;
        EXPECT_EQ(preview->size(), c.size) << c.background << c.padding;
    }
    const SavedCaptureStyle none = list().first();
    const QImage page = *awaitTask(repository.thumbnail(none.id));
    const QRgb paper = QColor::fromRgbF(0.93f, 0.94f, 0.96f).rgb();
    EXPECT_EQ(page.pixel(5, 5), paper);
    EXPECT_EQ(page.pixel(20, 38), QColor::fromRgbF(0.62f, 0.66f, 0.73f).rgb()); // the shortest bar on top
    // Same row as the pixel before but further right, past the end of the shortest bar, so the
    // page shows through.
    EXPECT_EQ(page.pixel(100, 38), paper);

    const QImage again = *awaitTask(repository.thumbnail(none.id));
    // Equal cache keys mean that both images share the same pixel data, so the second call did not
    // draw again. After the rename the key differs although the look is the same.
    EXPECT_EQ(again.cacheKey(), page.cacheKey());
    awaitTask(repository.rename(none.id, QStringLiteral("Plain")));
    EXPECT_NE(awaitTask(repository.thumbnail(none.id))->cacheKey(), page.cacheKey());
}

} // namespace
