/*
 * Pins down how values are written as JSON, parsed and read back, and how base64 is coded. Text
 * goes in through parse or parseOrdered, typed readers such as integerAt take members out, and
 * encode turns a value back into bytes. A failed parse is a VeskError whose sentence begins with
 * the name the caller passed in, while decodeBase64 answers nullopt for bad text instead of
 * throwing. The tests share no state, so their order does not matter.
 */
#include "library/Json.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vesk;

TEST(Json, WritesSortedOrDeclaredOrderCompactly)
{
    // The keys go in as width, created, favorite and come out alphabetically. A whole double loses
    // its fraction, so 60.0 is written as 60, while 64.5 in the ordered value below stays as it
    // is.
    Json::Sorted sorted;
    sorted["width"] = 3;
    sorted["created"] = 60.0;
    sorted["favorite"] = false;
    EXPECT_EQ(Json::encode(sorted), QByteArray(R"({"created":60,"favorite":false,"width":3})"));

    Json::Ordered ordered;
    ordered["version"] = 1;
    ordered["basePNG"] = "AA==";
    ordered["padding"] = 64.5;
    EXPECT_EQ(Json::encode(ordered), QByteArray(R"({"version":1,"basePNG":"AA==","padding":64.5})"));
}

TEST(Json, RefusesNonFiniteNumbersAndBrokenText)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        // The bad number sits inside an object inside an array, so a check of the outermost value
        // alone would miss it.
        Json::Sorted value = Json::Sorted::array({1, Json::Sorted::object({{"x", bad}})});
        EXPECT_THROW(Json::encode(value), VeskError);
    }
    EXPECT_THROW(Json::encode(Json::Sorted(std::string("\xff\xfe"))), VeskError);
}

TEST(Json, StrictReads)
{
    // A number counts as an integer by its value, not its spelling: 12.0 reads as 12 and 12.5 is
    // refused. Nothing is converted between kinds, so true is not 1 and 0 is not false.
    const auto value = Json::parse(R"({"i":12,"f":12.0,"h":12.5,"b":true,"z":0,"s":"x","n":null})", QStringLiteral("The test"));
    EXPECT_EQ(Json::integerAt(value, "i"), 12);
    EXPECT_EQ(Json::integerAt(value, "f"), 12);
    EXPECT_THROW(Json::integerAt(value, "h"), VeskError);
    EXPECT_THROW(Json::integerAt(value, "b"), VeskError);
    EXPECT_TRUE(Json::booleanAt(value, "b"));
    EXPECT_THROW(Json::booleanAt(value, "z"), VeskError);
    EXPECT_THROW(Json::stringAt(value, "n"), VeskError);
    EXPECT_THROW(Json::stringAt(value, "missing"), VeskError);
    // Only an absent key gives nullopt; a key that is present with the wrong kind of value still
    // throws.
    EXPECT_EQ(Json::optionalIntegerAt(value, "missing"), std::nullopt);
    EXPECT_THROW(Json::optionalIntegerAt(value, "s"), VeskError);
}

TEST(Json, SyntaxErrorsAreOneSentence)
{
    try {
        Json::parse("[1,", QStringLiteral("The library index"));
        FAIL();
    } catch (const VeskError& error) {
        EXPECT_TRUE(error.sentence().startsWith(QStringLiteral("The library index is not valid JSON")));
        EXPECT_TRUE(error.sentence().endsWith(QLatin1Char('.')));
    }
    // A number beyond a double is a sentence too, not an escaping library exception.
    for (const char* text : {"[1e999]", "{\"a\":-1e400}"}) {
        try {
            Json::parseOrdered(text, QStringLiteral("The editor project"));
            FAIL() << text;
        } catch (const VeskError& error) {
            EXPECT_EQ(error.sentence(), QStringLiteral("The editor project holds a number too large to read."));
        }
    }
}

TEST(Json, TheWholeTextMustBeJsonAndNotTooDeep)
{
    // Answers the sentence of the failure, or an empty string when the text parses.
    const auto sentence = [](const QByteArray& text) {
        try {
            Json::parse(text, QStringLiteral("The saved styles file"));
        } catch (const VeskError& error) {
            return error.sentence();
        }
        return QString();
    };
    // The parser alone stops at a NUL byte and takes what came before it as the whole text.
    EXPECT_EQ(sentence(QByteArray("{\"version\":1}\0garbage", 22)),
              QStringLiteral("The saved styles file is not valid JSON (syntax error at byte 14)."));
    // Byte positions count from 1: the three bytes of [1] are fine and the NUL is the fourth. The
    // explicit length keeps the NUL in the array, which would otherwise end there.
    EXPECT_EQ(sentence(QByteArray("[1]\0", 4)), QStringLiteral("The saved styles file is not valid JSON (syntax error at byte 4)."));

    const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    // 512 levels is the deepest text accepted. An enclosing object counts as a level too, so the
    // next text is 300001 deep.
    EXPECT_EQ(sentence(nested(512)), QString());
    EXPECT_EQ(sentence("{\"deep\":" + nested(300000) + "}"),
              QStringLiteral("The saved styles file is nested more than 512 levels deep."));
    // Brackets inside texts are not nesting, and an escaped quote does not end a text.
    EXPECT_EQ(sentence("[\"" + QByteArray(1000, '[') + "\\\"{\"]"), QString());
    EXPECT_THROW(Json::parseOrdered("{\"a\":" + nested(513) + "}", QStringLiteral("The editor project")), VeskError);
}

TEST(Json, AMemberOfSomethingElseThanAnObjectIsOneSentence)
{
    try {
        Json::uuidAt(Json::parse("[]", QStringLiteral("The test")), "id");
        FAIL();
    } catch (const VeskError& error) {
        EXPECT_EQ(error.sentence(), QStringLiteral("The value holding \"id\" must be an object."));
    }
}

TEST(Json, Base64IsStrict)
{
    EXPECT_EQ(Json::base64Text("hi!"), QStringLiteral("aGkh"));
    EXPECT_EQ(Json::decodeBase64(QStringLiteral("aGkh")), QByteArray("hi!"));
    EXPECT_EQ(Json::decodeBase64(QStringLiteral("aGk=")), QByteArray("hi"));
    // In order: missing padding, a foreign character, a space, a trailing newline, too much
    // padding, and a non-ASCII letter. The last has eight characters, a valid length, so only the
    // alphabet check can refuse it.
    for (const char* bad : {"aGk", "aG*h", "aG kh", "aGk=\n", "a===", "\xc3\xa9GkhaGkh"}) {
        EXPECT_EQ(Json::decodeBase64(QString::fromUtf8(bad)), std::nullopt) << bad;
    }
}

TEST(Json, Base64WritesWhatQtWrites)
{
    // Every byte value, and every length's padding, appended after what the buffer already holds.
    QByteArray bytes;
    for (int i = 0; i < 256; ++i) bytes += char(i);
    for (int i = 0; i < 256; ++i) bytes += char(255 - i);
    // The lengths leave every remainder modulo 3, also after many full groups: 511 leaves 1 and
    // 512 leaves 2. For length 1 the part is a single zero byte and the result is head:AA==.
    for (const qsizetype length : {0, 1, 2, 3, 4, 5, 511, 512}) {
        const QByteArray part = bytes.left(length);
        QByteArray out("head:");
        Json::appendBase64(out, part);
        EXPECT_EQ(out, "head:" + part.toBase64()) << length;
    }
}
