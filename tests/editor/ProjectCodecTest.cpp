/*
 * Checks the JSON form of an editor project in both directions: what the encoder writes, and what
 * the decoder accepts or refuses. The helpers build a project and its marks. Some tests compare a
 * decoded project with its source or search the encoded bytes, while others edit a parsed tree,
 * encode it again and decode the result. A fault anywhere in the tree is expected as a thrown
 * VeskError, not as a partly filled project.
 */
#include "EditorFixtures.h"

#include "editor/document/EditorProject.h"
#include "library/VeskError.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vesk;
using namespace vesk::testing;

namespace {

// Gives a mark of the tool values that are hard on a text format: fractions, a negative number,
// quotes, a line break and a non-ASCII character. The ids are created anew on each call, so two
// marks built separately differ; compare a decoded mark with the very object that was encoded.
Annotation withEveryOptional(EditTool tool)
{
    Annotation a = mark(tool, {10.5, 20}, {110, 70.25});
    a.points = {{1, 2}, {3.5, 4}};
    a.text = QStringLiteral("Hello \"world\"\n€");
    a.number = -3;
    // The explicit length of 6 keeps the zero byte and the byte after it. Without a length the
    // constructor would stop at the zero byte and store only four bytes.
    a.overlay = OverlayAsset{QUuid::createUuid(), QByteArray("\x89PNG\0\xff", 6), 40, 30};
    a.opacity = 0.5;
    a.magnifierSource = QPointF(5, 6);
    a.magnification = 2.5;
    a.filled = false;
    a.arrowStyle = ArrowStyle::doubleEnded;
    a.smoothed = true;
    a.arrowControl = QPointF(-7, 8e6);
    a.textStyle = AnnotationTextStyle{TextTypeface::mono, TextWeight::bold, true, true, TextAlignment::right, TextAppearance::shadow};
    a.highlightRects = QList<QRectF>{QRectF(0, 0.25, 1, 0.5), QRectF(0.1, 0.1, 0.2, 0.2)};
    return a;
}

// Leaves shadow and backgroundPNG untouched, so a test that cares about them sets or resets them
// itself.
EditorProject projectWith(QList<Annotation> marks)
{
    EditorProject project;
    project.basePNG = pngBytes(solidImage(4, 3));
    project.annotations = marks;
    project.background = QStringLiteral("Mint");
    project.padding = 64;
    project.radius = 18.5;
    return project;
}

// Passes through the encoder, so each damage case starts from text that the codec itself wrote.
// The one mark carries ink, overlay, text style and highlight rectangles, which the cases below
// need to find in annotations[0].
Json::Ordered validProjectJson()
{
    EditorProject project = projectWith({withEveryOptional(EditTool::arrow)});
    return Json::parseOrdered(project.encode(), QStringLiteral("test"));
}

} // namespace

TEST(ProjectCodec, RoundTripsEveryToolWithEveryOptionalFieldPresentOrAbsent)
{
    QList<Annotation> marks;
    // Each tool gets two marks, one filled by withEveryOptional() and one just as mark() makes it.
    for (EditTool tool : EditTools::allCases()) {
        marks.append(withEveryOptional(tool));
        marks.append(mark(tool, {0, 0}, {1, 1}));
    }
    EditorProject project = projectWith(marks);
    // An explicit false must come back as false; reading it as absent would break the equality
    // below.
    project.shadow = false;
    project.backgroundPNG = pngBytes(solidImage(2, 2, Qt::red));
    const EditorProject read = EditorProject::decode(project.encode());
    EXPECT_EQ(read, project);

    // The second pass clears both project optionals. They must then be left out of the text
    // entirely, not written as null.
    project.shadow.reset();
    project.backgroundPNG.reset();
    const QByteArray bytes = project.encode();
    EXPECT_EQ(EditorProject::decode(bytes), project);
    // The quotes and the colon are needed: the marks' text style has "shadow" as a value, so a
    // search for the bare word would match.
    EXPECT_FALSE(bytes.contains("\"shadow\":"));
    EXPECT_FALSE(bytes.contains("backgroundPNG"));
    EXPECT_FALSE(bytes.contains("null"));
}

TEST(ProjectCodec, WritesMembersInDeclaredOrderWithoutWhiteSpace)
{
    EditorProject project = projectWith({withEveryOptional(EditTool::text)});
    project.shadow = true;
    // Two bytes need one padding character in base64, which gives the YWI= expected at the end of
    // the text. The encoder takes the bytes as they are, although they are no image.
    project.backgroundPNG = QByteArray("ab");
    const QByteArray bytes = project.encode();
    EXPECT_TRUE(bytes.startsWith("{\"version\":1,\"basePNG\":\"")) << bytes.left(40).constData();
    EXPECT_TRUE(bytes.endsWith(",\"background\":\"Mint\",\"padding\":64,\"radius\":18.5,\"shadow\":true,\"backgroundPNG\":\"YWI=\"}"));
    // No string in this project holds a colon followed by a space, so a match could only come from
    // formatting.
    EXPECT_FALSE(bytes.contains(": ")) << "no added white space";

    const QStringList keys{"id", "tool", "start", "end", "points", "ink", "width", "text", "number", "overlay", "opacity",
                           "magnifierSource", "magnification", "filled", "arrowStyle", "smoothed", "arrowControl", "textStyle",
                           "highlightRects"};
    // Each key must be found further on than the one before. A missing key gives -1, which fails
    // the same check. The search starts from the front each time, so a nested member of the same
    // name does no harm as long as it comes later.
    qsizetype previous = -1;
    for (const QString& key : keys) {
        const qsizetype at = bytes.indexOf(("\"" + key + "\":").toUtf8());
        ASSERT_GT(at, previous) << key.toStdString();
        previous = at;
    }
    EXPECT_TRUE(bytes.contains("\"ink\":{\"r\":1,\"g\":0,\"b\":0,\"a\":1}"));
    EXPECT_TRUE(bytes.contains("\"start\":[10.5,20]"));
    // A rectangle is written as its origin and its size, not as two corners: QRectF(0, 0.25, 1,
    // 0.5) becomes [0,0.25] and [1,0.5], whereas its far corner would be [1,0.75].
    EXPECT_TRUE(bytes.contains("\"highlightRects\":[[[0,0.25],[1,0.5]],"));
    EXPECT_TRUE(bytes.contains("\"textStyle\":{\"typeface\":\"mono\",\"weight\":\"bold\",\"italic\":true,\"underline\":true,"
                               "\"alignment\":\"right\",\"appearance\":\"shadow\"}"));
}

TEST(ProjectCodec, RefusesTheWholeProjectForAnyNestedFault)
{
    struct Case {
        const char* name;
        std::function<void(Json::Ordered&)> damage;
    };
    // The reference return type matters. Without it the lambda would return a copy, the damage
    // would be lost and the project would decode without an error.
    const auto firstMark = [](Json::Ordered& p) -> Json::Ordered& { return p["annotations"][0]; };
    const std::vector<Case> cases{
        {"version as text", [](Json::Ordered& p) { p["version"] = "1"; }},
        {"fractional version", [](Json::Ordered& p) { p["version"] = 1.5; }},
        {"missing basePNG", [](Json::Ordered& p) { p.erase("basePNG"); }},
        {"bad base64 character", [](Json::Ordered& p) { p["basePNG"] = "AA*A"; }},
        {"base64 without padding", [](Json::Ordered& p) { p["basePNG"] = "YWI"; }},
        {"padding as text", [](Json::Ordered& p) { p["padding"] = "64"; }},
        {"null radius", [](Json::Ordered& p) { p["radius"] = nullptr; }},
        {"shadow as number", [](Json::Ordered& p) { p["shadow"] = 1; }},
        {"unknown tool", [&](Json::Ordered& p) { firstMark(p)["tool"] = "Arrow"; }},
        {"mark without number", [&](Json::Ordered& p) { firstMark(p).erase("number"); }},
        {"fractional number", [&](Json::Ordered& p) { firstMark(p)["number"] = 2.5; }},
        {"lower-level type fault", [&](Json::Ordered& p) { firstMark(p)["ink"].erase("a"); }},
        {"point of three numbers", [&](Json::Ordered& p) { firstMark(p)["start"] = Json::Ordered::array({1, 2, 3}); }},
        {"bad UUID", [&](Json::Ordered& p) { firstMark(p)["id"] = "not-a-uuid"; }},
        {"arrow style in another case", [&](Json::Ordered& p) { firstMark(p)["arrowStyle"] = "Solid"; }},
        {"unknown weight", [&](Json::Ordered& p) { firstMark(p)["textStyle"]["weight"] = "heavy"; }},
        {"overlay without height", [&](Json::Ordered& p) { firstMark(p)["overlay"].erase("height"); }},
        {"overlay with bad base64", [&](Json::Ordered& p) { firstMark(p)["overlay"]["png"] = "@@@@"; }},
        {"rectangle as point", [&](Json::Ordered& p) { firstMark(p)["highlightRects"] = Json::Ordered::array({Json::Ordered::array({0, 1})}); }},
    };
    for (const Case& c : cases) {
        // A fresh tree for each case, so that a refusal can be put down to that single fault.
        Json::Ordered project = validProjectJson();
        c.damage(project);
        // The damaged tree is still encoded as well-formed JSON, so the refusal has to come from
        // reading the members. The cut-off text after the loop covers the parser's own failure,
        // which must surface as the same error type.
        EXPECT_THROW(EditorProject::decode(Json::encode(project)), VeskError) << c.name;
    }
    EXPECT_THROW(EditorProject::decode("{\"version\":1,"), VeskError);
}

TEST(ProjectCodec, ReadsNullOrMissingOptionalsAsAbsentAndIgnoresUnknownMembers)
{
    Json::Ordered project = validProjectJson();
    Json::Ordered& first = project["annotations"][0];
    // Null and a missing member are the two ways to say absent; one mark tries both, on opacity
    // and on filled.
    first["opacity"] = nullptr;
    first.erase("filled");
    // A partial text style is accepted: members that are null or missing take the defaults of
    // AnnotationTextStyle, as the comparison below shows.
    first["textStyle"] = Json::Ordered::object({{"appearance", "marker"}, {"italic", nullptr}});
    first["future"] = 42;
    project["shadow"] = nullptr;
    const EditorProject read = EditorProject::decode(Json::encode(project));
    const Annotation& a = read.annotations.first();
    EXPECT_FALSE(a.opacity);
    EXPECT_FALSE(a.filled);
    EXPECT_EQ(a.textStyle, (AnnotationTextStyle{.appearance = TextAppearance::marker}));
    EXPECT_FALSE(read.shadow);
    EXPECT_TRUE(a.magnifierSource);
}

TEST(ProjectCodec, RefusesToWriteNonFiniteNumbers)
{
    // JSON has no notation for NaN or infinity, so encoding must throw. The value is tried both
    // inside a mark's point and in a plain project member.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        Annotation a = mark(EditTool::line, {0, 0}, {10, 10});
        a.end.setX(bad);
        EXPECT_THROW(projectWith({a}).encode(), VeskError);
        EditorProject project = projectWith({});
        project.padding = bad;
        EXPECT_THROW(project.encode(), VeskError);
    }
}

TEST(ProjectCodec, ComparesMarksExactlyAndAbsentDiffersFromFalse)
{
    Annotation a = mark(EditTool::rectangle, {0, 0}, {10, 10});
    Annotation b = a;
    b.filled = false;
    EXPECT_FALSE(a == b);
    b = a;
    // Qt compares QPointF coordinates with a relative tolerance of about 1e-12, so it would take
    // 10 and 10 + 1e-13 as equal. The marks' own comparison has to tell them apart.
    b.end.setX(10 + 1e-13);
    EXPECT_FALSE(a == b) << "no fuzzy comparison";
    EXPECT_EQ(EditTools::fromRawValue("smartSelect"), EditTool::smartSelect);
    // Raw names are case-sensitive, and an unknown one gives an empty result instead of a default
    // tool.
    EXPECT_FALSE(EditTools::fromRawValue("SmartSelect"));
    EXPECT_EQ(ArrowStyles::fromRawValue("doubleEnded"), ArrowStyle::doubleEnded);
}
