#include "platform/PlatformError.h"
#include "platform/plist/PropertyListReader.h"
#include "platform/plist/PropertyListWriter.h"

#include "support/PythonOracle.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace vesk;
using Kind = PropertyListReader::Kind;

namespace {

const std::vector<std::int64_t> plistIntegers{0, 1, 255, 256, 65535, 65536, 4294967295LL, 4294967296LL, -1,
                                              std::numeric_limits<std::int64_t>::min(),
                                              std::numeric_limits<std::int64_t>::max()};
const std::vector<double> plistReals{0.1, -0.0, 1e300, 5e-324, 21599.999999999996};
// A date with more precision than microseconds: stored as the 8-byte float it is.
constexpr double plistDate = 787654321.123456789;
const QString plistUnicode = QStringLiteral("Zoë ✓ 𝄞");

// A dictionary holding one of each kind, lists long enough to need the extended count form, and
// filler objects that push the references to the given width.
QByteArray everyKind(int fillerObjects = 0)
{
    PropertyListWriter plist;
    std::vector<PropertyListWriter::Ref> keys;
    std::vector<PropertyListWriter::Ref> values;
    const auto add = [&](const char* key, PropertyListWriter::Ref value) {
        keys.push_back(plist.string(QLatin1String(key)));
        values.push_back(value);
    };
    std::vector<PropertyListWriter::Ref> items;
    for (const auto value : plistIntegers) items.push_back(plist.integer(value));
    add("integers", plist.array(items));
    items.clear();
    for (const auto value : plistReals) items.push_back(plist.real(value));
    add("reals", plist.array(items));
    add("yes", plist.boolean(true));
    add("no", plist.boolean(false));
    add("date", plist.date(plistDate));
    add("ascii", plist.string(QStringLiteral("arrow")));
    add("unicode", plist.string(plistUnicode));
    add("empty", plist.array({}));
    items.clear();
    for (int index = 0; index < fillerObjects; ++index) items.push_back(plist.integer(index));
    add("filler", plist.array(items));
    for (int index = 0; index < 16; ++index) add(QByteArray("key" + QByteArray::number(index)).constData(), plist.integer(index));
    return plist.finish(plist.dictionary(keys, values));
}

std::uint8_t referenceWidth(const QByteArray& bytes)
{
    return std::uint8_t(bytes[bytes.size() - 32 + 7]);
}

void expectEveryKind(const QByteArray& bytes)
{
    const PropertyListReader plist(bytes);
    const auto top = plist.top();
    ASSERT_EQ(plist.kind(top), Kind::Dictionary);
    EXPECT_EQ(plist.count(top), 25u);
    const auto integers = *plist.value(top, QLatin1StringView("integers"));
    ASSERT_EQ(plist.count(integers), plistIntegers.size());
    for (std::size_t index = 0; index < plistIntegers.size(); ++index) {
        EXPECT_EQ(plist.integer(plist.item(integers, index)), plistIntegers[index]);
    }
    const auto reals = *plist.value(top, QLatin1StringView("reals"));
    for (std::size_t index = 0; index < plistReals.size(); ++index) {
        const double read = plist.real(plist.item(reals, index));
        EXPECT_EQ(read, plistReals[index]);
        EXPECT_EQ(std::signbit(read), std::signbit(plistReals[index]));
    }
    EXPECT_TRUE(plist.boolean(*plist.value(top, QLatin1StringView("yes"))));
    EXPECT_FALSE(plist.boolean(*plist.value(top, QLatin1StringView("no"))));
    EXPECT_EQ(plist.date(*plist.value(top, QLatin1StringView("date"))), plistDate);
    EXPECT_EQ(plist.string(*plist.value(top, QLatin1StringView("ascii"))), QStringLiteral("arrow"));
    EXPECT_EQ(plist.string(*plist.value(top, QLatin1StringView("unicode"))), plistUnicode);
    EXPECT_EQ(plist.count(*plist.value(top, QLatin1StringView("empty"))), 0u);
    EXPECT_EQ(plist.integer(*plist.value(top, QLatin1StringView("key15"))), 15);
    EXPECT_FALSE(plist.value(top, QLatin1StringView("key16")));
    // Reading a value as another kind is a defect of the file, never a reinterpretation.
    EXPECT_THROW(plist.date(*plist.value(top, QLatin1StringView("ascii"))), PlatformError);
    EXPECT_THROW(plist.count(*plist.value(top, QLatin1StringView("yes"))), PlatformError);
}

} // namespace

TEST(PropertyList, EveryKindRoundTripsAtEachReferenceWidth)
{
    for (const int filler : {0, 300, 70'000}) {
        const QByteArray bytes = everyKind(filler);
        SCOPED_TRACE(filler);
        EXPECT_EQ(referenceWidth(bytes), filler == 0 ? 1 : filler == 300 ? 2 : 4);
        expectEveryKind(bytes);
    }
}

TEST(PropertyList, PythonReadsWhatWeWriteAndTheReverse)
{
    if (!test::pythonAvailable()) GTEST_SKIP() << "python3 is not installed: the plistlib oracle cannot run";
    QTemporaryDir folder;
    const QString ours = folder.filePath(QStringLiteral("ours.plist"));
    QFile file(ours);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(everyKind(300));
    file.close();

    // Python lists what it read as JSON: dates as seconds since 2001, which Python keeps to the microsecond.
    const QByteArray listed = test::runPython(QStringLiteral(R"(
import datetime, json, plistlib, sys
value = plistlib.load(open(sys.argv[1], 'rb'))
value['date'] = (value['date'] - datetime.datetime(2001, 1, 1)).total_seconds()
value['reals'] = [repr(x) for x in value['reals']]
print(json.dumps(value))
)"), {ours});
    const QJsonObject read = QJsonDocument::fromJson(listed).object();
    ASSERT_FALSE(read.isEmpty()) << listed.toStdString();
    EXPECT_EQ(read.value(QStringLiteral("ascii")).toString(), QStringLiteral("arrow"));
    EXPECT_EQ(read.value(QStringLiteral("unicode")).toString(), plistUnicode);
    EXPECT_NEAR(read.value(QStringLiteral("date")).toDouble(), plistDate, 1e-6);
    EXPECT_EQ(read.value(QStringLiteral("filler")).toArray().size(), 300);
    EXPECT_EQ(read.value(QStringLiteral("yes")).toBool(), true);
    const QJsonArray reals = read.value(QStringLiteral("reals")).toArray();
    ASSERT_EQ(reals.size(), qsizetype(plistReals.size()));
    for (std::size_t index = 0; index < plistReals.size(); ++index) {
        EXPECT_EQ(reals[qsizetype(index)].toString().toDouble(), plistReals[index]) << index;
    }

    const QString theirs = folder.filePath(QStringLiteral("theirs.plist"));
    test::runPython(QStringLiteral(R"(
import datetime, plistlib, sys
value = {'integers': %1, 'reals': [0.1, -0.0, 1e300, 5e-324, 21599.999999999996], 'yes': True, 'no': False,
         'date': datetime.datetime(2001, 1, 1) + datetime.timedelta(seconds=787654321.123456),
         'ascii': 'arrow', 'unicode': 'Zo\u00eb \u2713 \U0001d11e', 'empty': [], 'filler': list(range(300))}
value.update({'key%d' % n: n for n in range(16)})
plistlib.dump(value, open(sys.argv[1], 'wb'), fmt=plistlib.FMT_BINARY)
)").arg(QStringLiteral("[0, 1, 255, 256, 65535, 65536, 4294967295, 4294967296, -1, -2**63, 2**63 - 1]")), {theirs});
    QFile written(theirs);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    const PropertyListReader plist(bytes);
    EXPECT_NEAR(plist.date(*plist.value(plist.top(), QLatin1StringView("date"))), 787654321.123456, 1e-6);
    const auto filler = *plist.value(plist.top(), QLatin1StringView("filler"));
    EXPECT_EQ(plist.integer(plist.item(filler, 299)), 299);
    const auto integers = *plist.value(plist.top(), QLatin1StringView("integers"));
    for (std::size_t index = 0; index < plistIntegers.size(); ++index) {
        EXPECT_EQ(plist.integer(plist.item(integers, index)), plistIntegers[index]);
    }
    EXPECT_EQ(plist.string(*plist.value(plist.top(), QLatin1StringView("unicode"))), plistUnicode);
}

TEST(PropertyList, RefusesStructuralDefectsBeforeReadingPastThem)
{
    const QByteArray valid = everyKind();
    const qsizetype trailer = valid.size() - 32;
    const auto patched = [&](qsizetype at, std::initializer_list<int> bytes) {
        QByteArray copy = valid;
        for (const int value : bytes) copy[at++] = char(value);
        return copy;
    };
    const auto bigEndian = [&](qsizetype at) {
        std::uint64_t value = 0;
        for (int index = 0; index < 8; ++index) value = (value << 8) | std::uint8_t(valid[at + index]);
        return value;
    };
    const auto tableOffset = qsizetype(bigEndian(trailer + 24));
    const auto objects = bigEndian(trailer + 8);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"another header", patched(0, {'b', 'p', 'l', 'i', 's', 't', '1', '5'})},
        {"cut short", valid.left(valid.size() - 1)},
        {"offset width 0", patched(trailer + 6, {0})},
        {"reference width 9", patched(trailer + 7, {9})},
        {"no objects", patched(trailer + 8, {0, 0, 0, 0, 0, 0, 0, 0})},
        {"more objects than the table holds", patched(trailer + 8, {0x10, 0, 0, 0, 0, 0, 0, 0})},
        {"top beyond the objects", patched(trailer + 16, {0, 0, 0, 0, 0, 0, 0, int(objects)})},
        {"table inside the header", patched(trailer + 24, {0, 0, 0, 0, 0, 0, 0, 4})},
        {"table beyond the end", patched(trailer + 24, {0x7f, 0, 0, 0, 0, 0, 0, 0})},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        try {
            PropertyListReader{entry.bytes};
            ADD_FAILURE() << "accepted";
        } catch (const PlatformError& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), PropertyListReader::invalidSentence());
        }
    }

    // Defects inside objects show when the object is read: an offset into the table, a count larger than the
    // file, a reference to no object, a non-ASCII byte in an ASCII string.
    const int offsetWidth = valid[trailer + 6];
    const qsizetype topEntry = tableOffset + qsizetype(bigEndian(trailer + 16)) * offsetWidth;
    qsizetype topOffset = 0;
    for (int index = 0; index < offsetWidth; ++index) topOffset = (topOffset << 8) | std::uint8_t(valid[topEntry + index]);
    const auto expectRefused = [](const QByteArray& bytes, const std::function<void(const PropertyListReader&)>& read) {
        const PropertyListReader plist(bytes);
        EXPECT_THROW(read(plist), PlatformError);
    };
    QByteArray intoTable = valid;
    for (int index = 0; index < offsetWidth; ++index) {
        intoTable[topEntry + index] = char((tableOffset >> (8 * (offsetWidth - 1 - index))) & 0xFF);
    }
    expectRefused(intoTable,
                  [](const PropertyListReader& plist) { plist.kind(plist.top()); });
    expectRefused(patched(topOffset, {0xDF, 0x13, 0x7f, 0, 0, 0, 0, 0, 0, 0}),
                  [](const PropertyListReader& plist) { plist.count(plist.top()); });
    // The top dictionary's 25 entries take the extended count form: its first key reference follows 3 bytes in.
    expectRefused(patched(topOffset + 3, {0xff}),
                  [](const PropertyListReader& plist) { plist.value(plist.top(), QLatin1StringView("none")); });
    QByteArray nonAscii = valid;
    nonAscii.replace(QByteArray("\x55" "arrow"), QByteArray("\x55" "arr\xf6w"));
    expectRefused(nonAscii, [](const PropertyListReader& plist) {
        plist.string(*plist.value(plist.top(), QLatin1StringView("ascii")));
    });
}
