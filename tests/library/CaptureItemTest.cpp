#include "library/CaptureItem.h"

#include <gtest/gtest.h>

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

TEST(CaptureItem, ReadsStrictlyAndIgnoresUnknownKeys)
{
    auto object = sample().toJson();
    object["extra"] = "kept out";
    EXPECT_EQ(CaptureItem::fromJson(object), sample());

    struct Case { const char* key; Json::Sorted value; };
    const Case broken[] = {
        {"favorite", 0}, {"width", 1.5}, {"width", "1200"}, {"created", "60"}, {"id", "not-a-uuid"},
        {"isVideo", nullptr}, {"imageRevision", "1"}, {"title", 3},
    };
    for (const Case& c : broken) {
        auto bad = sample().toJson();
        bad[c.key] = c.value;
        EXPECT_THROW(CaptureItem::fromJson(bad), VeskError) << c.key;
    }
    auto missing = sample().toJson();
    missing.erase("favorite");
    EXPECT_THROW(CaptureItem::fromJson(missing), VeskError);
    EXPECT_THROW(CaptureItem::decodeIndex("null"), VeskError);
    EXPECT_TRUE(CaptureItem::decodeIndex("[]").isEmpty());
}
