/*
 * Pins down the rules of SavedCaptureStyle: which values validate() accepts, how names are trimmed
 * and compared, and what survives the trip through JSON. Most checks start from a valid style made
 * by savedStyle and change one thing, so a failure points at a single rule. Nothing here touches
 * the disk.
 */
#include "StyleFixtures.h"

#include "library/Json.h"
#include "library/VeskError.h"
#include "styles/SavedCaptureStyle.h"
#include "support/ErrorSentence.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace vesk;
using vesk::testing::savedStyle;

namespace {

QString repeated(const QString& piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

TEST(SavedCaptureStyle, ValidatesEveryRule)
{
    const QString family = QStringLiteral("👨\u200D👩\u200D👧"); // one character of five code points
    // One change to an otherwise valid style; `what` names the case in a failure message.
    struct Case {
        const char* what;
        std::function<void(SavedCaptureStyle&)> change;
        bool valid;
    };
    // Limits are tested on both sides: 500 passes and 500.5 does not. NaN needs its own case
    // because every ordered comparison with it is false, so a check for "too small or too large"
    // alone would let it through. The long accented name is 1 + 59 = 60 characters in 119 UTF-16
    // units, which shows that the limit counts visible characters. The name with a trailing space
    // counts as 61, since validate() does not trim before counting.
    const Case cases[] = {
        {"as saved", [](SavedCaptureStyle&) {}, true},
        {"padding 500", [](SavedCaptureStyle& s) { s.padding = 500; }, true},
        {"padding 500.5", [](SavedCaptureStyle& s) { s.padding = 500.5; }, false},
        {"radius 0", [](SavedCaptureStyle& s) { s.radius = 0; }, true},
        {"negative radius", [](SavedCaptureStyle& s) { s.radius = -1; }, false},
        {"NaN padding", [](SavedCaptureStyle& s) { s.padding = std::nan(""); }, false},
        {"infinite radius", [](SavedCaptureStyle& s) { s.radius = std::numeric_limits<double>::infinity(); }, false},
        {"background in other letter case", [](SavedCaptureStyle& s) { s.background = QStringLiteral("mint"); }, false},
        {"unknown background", [](SavedCaptureStyle& s) { s.background = QStringLiteral("Ocean"); }, false},
        {"Mint with a picture", [](SavedCaptureStyle& s) { s.imageID = QUuid::createUuid(); }, false},
        {"Custom image without a picture", [](SavedCaptureStyle& s) { s.background = QStringLiteral("Custom image"); }, false},
        {"Custom image with a picture", [](SavedCaptureStyle& s) { s.background = QStringLiteral("Custom image"); s.imageID = QUuid::createUuid(); }, true},
        {"blank name", [](SavedCaptureStyle& s) { s.name = QStringLiteral(" \u00A0\n"); }, false},
        {"60 characters of several code points", [&](SavedCaptureStyle& s) { s.name = QStringLiteral("é") + repeated(QStringLiteral("e\u0301"), 59); }, true},
        {"61 characters", [](SavedCaptureStyle& s) { s.name = repeated(QStringLiteral("a"), 61); }, false},
        {"60 characters and a trailing space counted as stored", [](SavedCaptureStyle& s) { s.name = repeated(QStringLiteral("a"), 60) + QLatin1Char(' '); }, false},
        {"line break inside", [](SavedCaptureStyle& s) { s.name = QStringLiteral("Dark\nBlue"); }, false},
        {"tab", [](SavedCaptureStyle& s) { s.name = QStringLiteral("Dark\tBlue"); }, false},
        {"emoji joined by U+200D", [&](SavedCaptureStyle& s) { s.name = family; }, false},
    };
    for (const Case& c : cases) {
        SavedCaptureStyle style = savedStyle(QStringLiteral("Dark"));
        c.change(style);
        // Every broken rule gives the same sentence, so the sentence cannot tell which rule
        // refused. A new case should therefore break only one.
        const QString sentence = vesk::test::errorSentence([&] { style.validate(); });
        EXPECT_EQ(sentence, c.valid ? QString() : SavedCaptureStyle::invalidSentence()) << c.what;
    }
}

TEST(SavedCaptureStyle, TextRules)
{
    // The em space, line separator, carriage return, line feed and U+0085 all count as white space
    // at the ends.
    EXPECT_EQ(SavedCaptureStyle::trimmed(QStringLiteral(" \u2003Blue\u2028\r\n\u0085")), QStringLiteral("Blue"));
    // A tab is not white space here: it stays, and the control rule refuses it.
    EXPECT_EQ(SavedCaptureStyle::trimmed(QStringLiteral("\tBlue")), QStringLiteral("\tBlue"));
    // U+200D is a format character rather than a control code, yet it is refused like one; this is
    // what rules out joined emoji in names.
    EXPECT_TRUE(SavedCaptureStyle::hasControlCharacter(QStringLiteral("A\u200DB")));
    EXPECT_TRUE(SavedCaptureStyle::hasControlCharacter(QStringLiteral("A\u007FB")));
    EXPECT_FALSE(SavedCaptureStyle::hasControlCharacter(QStringLiteral("Café 🎨")));

    // Letter case and accents are both ignored, and a composed "é" equals "e" followed by U+0301.
    // An extra letter still makes another name.
    EXPECT_TRUE(SavedCaptureStyle::sameName(QStringLiteral("Café"), QStringLiteral("cafe")));
    EXPECT_TRUE(SavedCaptureStyle::sameName(QStringLiteral("CAFE\u0301"), QStringLiteral("café")));
    EXPECT_TRUE(SavedCaptureStyle::sameName(QStringLiteral("Ärger"), QStringLiteral("arger")));
    EXPECT_FALSE(SavedCaptureStyle::sameName(QStringLiteral("Café"), QStringLiteral("Cafes")));
}

TEST(SavedCaptureStyle, JsonRoundTripAndReadRules)
{
    SavedCaptureStyle custom = savedStyle(QStringLiteral("A/B"), QStringLiteral("Custom image"));
    // 12.375 is exact in binary, so the comparison after the round trip does not hang on rounding.
    custom.padding = 12.375;
    const Json::Sorted object = custom.toJson();
    EXPECT_EQ(SavedCaptureStyle::fromJson(object), custom);
    EXPECT_EQ(QString::fromStdString(object.at("id").get<std::string>()), uuidText(custom.id));

    SavedCaptureStyle plain = savedStyle(QStringLiteral("Plain"));
    Json::Sorted plainObject = plain.toJson();
    // A style without a picture leaves the member out when written, but an explicit null is read
    // the same way.
    EXPECT_FALSE(plainObject.contains("imageID"));
    plainObject["imageID"] = nullptr;
    plainObject["comment"] = "members it does not know are ignored";
    EXPECT_EQ(SavedCaptureStyle::fromJson(plainObject), plain);

    // Equality takes in every field, the picture's name too.
    SavedCaptureStyle other = custom;
    other.imageID = QUuid::createUuid();
    EXPECT_NE(other, custom);

    // A missing member is an error and is not filled with a default.
    Json::Sorted withoutShadow = plain.toJson();
    withoutShadow.erase("shadow");
    EXPECT_THROW(SavedCaptureStyle::fromJson(withoutShadow), std::exception);
    // Picture names come from parsed UUIDs only: text that is no UUID never reaches a path.
    for (const char* imageID : {"../../escape", "6F9619FF-8B86-D011-B42D-00CF4FC964FF/..", ""}) {
        Json::Sorted object = custom.toJson();
        object["imageID"] = imageID;
        EXPECT_THROW(SavedCaptureStyle::fromJson(object), std::exception) << imageID;
    }
    // Lower case goes in and upper case comes out: the file name does not depend on how the id was
    // typed.
    const QUuid id = QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00cf4fc964ff"));
    EXPECT_EQ(SavedCaptureStyle::pictureFileName(id), QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF.png"));
}

} // namespace
