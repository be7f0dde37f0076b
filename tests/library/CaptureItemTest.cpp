/*
 * Pins down how CaptureItem lists are turned into the JSON index and read back. The tests start
 * from one known item, change a field or a JSON key, and compare exact bytes, decoded values or
 * the VeskError thrown. Encoding is checked both against a literal and against the general
 * encoder; decoding is checked for strict types, required keys and the length cap on titles.
 */
#include "library/CaptureItem.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vesk;

namespace {

CaptureItem sample()
{
    CaptureItem item;
    item.id = QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    item.title = QStringLiteral("Screenshot");
    item.filename = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E.png");
    item.created = 60;
    item.width = 1200;
    item.height = 760;
    return item;
}

} // namespace

TEST(CaptureItem, WritesSortedKeysAndLeavesOutAbsentRevision)
{
    // Keys come in alphabetical order and the whole text is compared, so an added, renamed or
    // reordered key fails here. The sample has no imageRevision, and the key is left out rather
    // than written as null.
    EXPECT_EQ(CaptureItem::encodeIndex({sample()}),
              QByteArray(R"([{"created":60,"favorite":false,"filename":"0F8FAD5B-D9CB-469F-A165-70867728950E.png",)"
                         R"("height":760,"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","isVideo":false,)"
                         R"("recognizedText":"","title":"Screenshot","width":1200}])"));
    CaptureItem revised = sample();
    revised.imageRevision = 1;
    EXPECT_NE(revised, sample());
    EXPECT_TRUE(CaptureItem::encodeIndex({revised}).contains(R"("imageRevision":1)"));
    EXPECT_EQ(CaptureItem::decodeIndex(CaptureItem::encodeIndex({revised, sample()})), (QList<CaptureItem>{revised, sample()}));
}

// The index is written directly for speed; its bytes must stay those of the general encoder.
TEST(CaptureItem, IndexBytesMatchTheGeneralEncoderForAwkwardValues)
{
    struct Case {
        const char* what;
        QString text;
        double created;
    };
    // The texts cover what JSON must escape or cannot represent plainly. The numbers cover
    // fractions, exponents, the sign of zero, and 1.2e20, which is beyond a 64-bit integer.
    const QList<Case> cases = {
        {"plain", QStringLiteral("Screenshot"), 60},
        {"quotes and backslashes", QStringLiteral("say \"hi\" C:\\path\\"), 0.5},
        {"every control character", [] { QString t; for (char16_t c = 0; c < 0x20; ++c) t += QChar(c); return t + QChar(0x7f); }(), -1},
        {"unicode and emoji", QStringLiteral("Grüße · 日本語 · ") + QString::fromUtf8("\xF0\x9F\x98\x80"), 1e15},
        {"lone surrogates", QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00) + QChar(0xD800), 123456789.123456789},
        {"tiny and huge numbers", QString(), 1.5e-7},
        {"negative zero", QStringLiteral("/"), -0.0},
        {"beyond whole range", QStringLiteral("é"), 1.2345678901234568e20},
    };
    QList<CaptureItem> items;
    for (const Case& entry : cases) {
        CaptureItem item = sample();
        item.title = entry.text;
        item.recognizedText = entry.text + entry.text;
        item.filename = entry.text + QStringLiteral(".png");
        item.created = entry.created;
        // The item's position varies the flags: favorite is set at odd positions, isVideo at 0, 3
        // and 6.
        item.favorite = items.size() % 2;
        item.isVideo = items.size() % 3 == 0;
        // Odd positions get a negative revision, -1, -3 and so on; even ones leave the key absent,
        // so both shapes are compared.
        if (items.size() % 2) item.imageRevision = -int(items.size());
        Json::Sorted reference = Json::Sorted::array();
        reference.push_back(item.toJson());
        EXPECT_EQ(CaptureItem::encodeIndex({item}), Json::encode(reference)) << entry.what;
        items.append(item);
    }
    EXPECT_EQ(CaptureItem::encodeIndex({}), QByteArray("[]"));
    // Only the count is compared: a lone surrogate has no valid UTF-8 form, so such text need not
    // come back unchanged.
    EXPECT_EQ(CaptureItem::decodeIndex(CaptureItem::encodeIndex(items)).size(), items.size());

    // JSON has no infinity. The bad item comes second, so one unwritable value must fail the whole
    // index even after a good item.
    CaptureItem broken = sample();
    broken.created = std::numeric_limits<double>::infinity();
    EXPECT_THROW(CaptureItem::encodeIndex({sample(), broken}), VeskError);
}

TEST(CaptureItem, ReadsStrictlyAndIgnoresUnknownKeys)
{
    auto object = sample().toJson();
    object["extra"] = "kept out";
    EXPECT_EQ(CaptureItem::fromJson(object), sample());

    struct Case { const char* key; Json::Sorted value; };
    // Nothing is converted: 0 is not false, 1.5 is not a width, and "1200" is not a number.
    // imageRevision may be absent, but when present it must have the right type.
    const Case broken[] = {
        {"favorite", 0}, {"width", 1.5}, {"width", "1200"}, {"created", "60"}, {"id", "not-a-uuid"},
        {"isVideo", nullptr}, {"imageRevision", "1"}, {"title", 3},
    };
    for (const Case& c : broken) {
        auto bad = sample().toJson();
        bad[c.key] = c.value;
        EXPECT_THROW(CaptureItem::fromJson(bad), VeskError) << c.key;
    }
    // Unlike imageRevision, favorite is required and gets no default.
    auto missing = sample().toJson();
    missing.erase("favorite");
    EXPECT_THROW(CaptureItem::fromJson(missing), VeskError);
    EXPECT_THROW(CaptureItem::decodeIndex("null"), VeskError);
    EXPECT_TRUE(CaptureItem::decodeIndex("[]").isEmpty());
}

// A title edited by hand can be any length; read, it keeps the whole characters that fit 4,096 bytes of UTF-8.
TEST(CaptureItem, AStoredTitleOverTheCapKeepsTheWholeCharactersThatFit)
{
    const QString accent = QStringLiteral("e\u0301");     // two code points, one character
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // a surrogate pair, four bytes
    struct Case {
        QString stored;
        QString read;
    };
    // The cap counts UTF-8 bytes but cuts between whole characters. 3,000 "é" at two bytes each
    // become 2,048. After 4,095 letters one byte is left, so the four-byte face is dropped, and so
    // is the accented e, whose bare "e" would have fitted. In the last case 4,094 + 3 is one byte
    // too many, and the "b" after it goes too, because the result is a prefix.
    const Case cases[] = {
        {QString(5'000'000, QLatin1Char('a')), QString(4096, QLatin1Char('a'))},
        {QString(4096, QLatin1Char('a')), QString(4096, QLatin1Char('a'))},
        {QString(3000, QChar(0xE9)), QString(2048, QChar(0xE9))},
        {QString(4095, QLatin1Char('a')) + face, QString(4095, QLatin1Char('a'))},
        {QString(4095, QLatin1Char('a')) + accent, QString(4095, QLatin1Char('a'))},
        {QString(4094, QLatin1Char('a')) + accent + QLatin1Char('b'), QString(4094, QLatin1Char('a'))},
    };
    for (const Case& c : cases) {
        auto object = sample().toJson();
        object["title"] = c.stored.toStdString();
        const QString read = CaptureItem::fromJson(object).title;
        EXPECT_EQ(read.size(), c.read.size()) << c.stored.size();
        EXPECT_EQ(read, c.read);
    }
}
