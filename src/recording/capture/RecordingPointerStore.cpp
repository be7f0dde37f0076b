/*
 * Keeps a cursor track as a property list under the video's path with another extension, tied to
 * that video by its size and modification time. data() validates the track, takes the video's
 * identity and returns the encoded bytes without writing them; load() reads the file within a size
 * limit, decodes it, compares version and identity, and validates the track. Encoder and decoder
 * spell out the same keys separately, so a change to one needs the same change in the other. A
 * missing file gives an empty result, a refused one an exception.
 */
#include "recording/capture/RecordingPointerStore.h"

#include "library/Files.h"
#include "library/Json.h"
#include "library/VeskError.h"
#include "platform/FileIdentity.h"
#include "platform/plist/PropertyListReader.h"
#include "platform/plist/PropertyListWriter.h"
#include "recording/edit/RecordingProjectStore.h"

#include <array>
#include <vector>

namespace vesk {

namespace {

using PlistRef = PropertyListWriter::Ref;
using PlistObject = PropertyListReader::Ref;

// load() accepts exactly this value, so changing it makes files written before the change
// unreadable.
constexpr std::int64_t pointerFileVersion = 1;
// No dictionary of the format has more than eight keys; far larger ones would make every key lookup long.
constexpr std::uint64_t pointerFileKeysAtMost = 32;

// Size, limit, version and identity failures all end here with the same sentence; a missing key or
// a wrong kind goes through the Json throw helpers instead.
[[noreturn]] void refusePointerFile()
{
    throw VeskError(RecordingPointerTrack::invalidSentence());
}

// Writes a track object by object; the key strings are written once and shared by every dictionary.
class PointerFileEncoder {
public:
    // Must stay declared before the key arrays at the end of the class: their initialisers call
    // plist.string(), and members are initialised in declaration order.
    PropertyListWriter plist;

    // Values stand in the order of fileKeys_, since keys and values are paired by position. The
    // returned ref is what finish() takes as the top object.
    PlistRef file(const RecordingPointerTrack& track, const FileIdentity& video)
    {
        const std::array<PlistRef, 4> values{plist.integer(pointerFileVersion), plist.integer(video.bytes),
                                             plist.date(video.modified), encodeTrack(track)};
        return plist.dictionary(fileKeys_, values);
    }

private:
    // Makes four key strings and hands back their refs for reuse: 1000 samples refer to the same
    // four keys instead of asking for 4000 strings.
    std::array<PlistRef, 4> sharedKeys(std::array<const char*, 4> names)
    {
        return {plist.string(QLatin1String(names[0])), plist.string(QLatin1String(names[1])),
                plist.string(QLatin1String(names[2])), plist.string(QLatin1String(names[3]))};
    }

    // Works from the inside out, because a dictionary or array can be made only from the refs of
    // its contents.
    PlistRef encodeTrack(const RecordingPointerTrack& track)
    {
        std::vector<PlistRef> sections;
        sections.reserve(std::size_t(track.sections.size()));
        for (const auto& section : track.sections) sections.push_back(encodeSection(section));
        const std::array<PlistRef, 3> trackKeys{plist.string(QStringLiteral("duration")), plist.string(QStringLiteral("sections")),
                                                plist.string(QStringLiteral("defaultOptions"))};
        const std::array<PlistRef, 3> values{plist.real(track.duration), plist.array(sections), encodeOptions(track.defaultOptions)};
        return plist.dictionary(trackKeys, values);
    }

    PlistRef encodeSection(const RecordingPointerSection& section)
    {
        std::vector<PlistRef> items;
        items.reserve(std::size_t(section.samples.size()));
        for (const auto& sample : section.samples) {
            const std::array<PlistRef, 4> values{plist.real(sample.time), plist.real(sample.x), plist.real(sample.y),
                                                 plist.boolean(sample.visible)};
            items.push_back(plist.dictionary(sampleKeys_, values));
        }
        // Vectors, because up to three optional entries may follow. Keys and values must end up
        // equally long and in the same order; until the clicks array is added below there are five
        // keys but four values.
        std::vector<PlistRef> keys{plist.string(QStringLiteral("start")), plist.string(QStringLiteral("end")),
                                   plist.string(QStringLiteral("scale")), plist.string(QStringLiteral("samples")),
                                   plist.string(QStringLiteral("clicks"))};
        std::vector<PlistRef> values{plist.real(section.start), plist.real(section.end), plist.real(section.scale),
                                     plist.array(items)};
        // The samples' array is already made, so the vector and its storage are reused for the
        // clicks.
        items.clear();
        for (const auto& click : section.clicks) {
            const std::array<PlistRef, 4> clickValues{plist.real(click.time), plist.real(click.x), plist.real(click.y),
                                                      plist.integer(click.button)};
            items.push_back(plist.dictionary(clickKeys_, clickValues));
        }
        values.push_back(plist.array(items));
        // Each optional part adds its key and its value together. An absent part leaves no key at
        // all, which the decoder turns back into an empty optional.
        if (section.camera) {
            const auto& camera = *section.camera;
            // Position and shape are stored by name. The decoder compares against the same
            // toText() names, so renaming one makes existing files with it unreadable.
            const std::array<PlistRef, 4> cameraValues{plist.string(toText(camera.position)), plist.string(toText(camera.shape)),
                                                       plist.real(camera.size), plist.boolean(camera.mirrored)};
            keys.push_back(plist.string(QStringLiteral("camera")));
            values.push_back(plist.dictionary(cameraKeys_, cameraValues));
        }
        if (section.cameraStart) {
            keys.push_back(plist.string(QStringLiteral("cameraStart")));
            values.push_back(plist.real(*section.cameraStart));
        }
        if (section.cameraEnd) {
            keys.push_back(plist.string(QStringLiteral("cameraEnd")));
            values.push_back(plist.real(*section.cameraEnd));
        }
        return plist.dictionary(keys, values);
    }

    PlistRef encodeOptions(const RecordingPointerOptions& options)
    {
        const std::array<PlistRef, 5> optionKeys{plist.string(QStringLiteral("visible")), plist.string(QStringLiteral("size")),
                                                 plist.string(QStringLiteral("smooth")), plist.string(QStringLiteral("clicks")),
                                                 plist.string(QStringLiteral("style"))};
        const std::array<PlistRef, 5> values{plist.boolean(options.visible), plist.real(options.size),
                                             plist.boolean(options.smooth), plist.boolean(options.clicks),
                                             plist.string(toText(options.style))};
        return plist.dictionary(optionKeys, values);
    }

    // The order of names fixes the order of values in the arrays above; swapping "x" and "y" in
    // one place only would exchange the coordinates without any error.
    std::array<PlistRef, 4> fileKeys_ = sharedKeys({"version", "bytes", "modified", "track"});
    std::array<PlistRef, 4> sampleKeys_ = sharedKeys({"time", "x", "y", "visible"});
    std::array<PlistRef, 4> clickKeys_ = sharedKeys({"time", "x", "y", "button"});
    std::array<PlistRef, 4> cameraKeys_ = sharedKeys({"position", "shape", "size", "mirrored"});
};

// Reads a track straight from the property list, schema first: only the expected keys are looked up in
// dictionaries of a few keys, texts are compared in place, and sections, samples and clicks are counted
// against the track's limits before any list is allocated, so a file that shares one sample a million times
// is refused after the limit, not expanded.
class PointerFileDecoder {
public:
    using Kind = PropertyListReader::Kind;

    explicit PointerFileDecoder(const PropertyListReader& plist)
        : plist_(plist)
    {
    }

    // What the file says, before load() has compared version and identity and validated the track.
    struct File {
        std::int64_t version = 0;
        std::int64_t bytes = 0;
        double modified = 0;
        RecordingPointerTrack track;
    };

    File file()
    {
        const PlistObject top = table(plist_.top(), "cursor file");
        File result;
        // Read but not compared here, so a file of another version that also lacks a key fails on
        // the key first.
        result.version = integer(top, "version");
        result.bytes = integer(top, "bytes");
        result.modified = plist_.date(expect(member(top, "modified"), Kind::Date, "modified", "a date"));
        result.track = track(dictionary(top, "track"));
        return result;
    }

private:
    // Returns the object it was given, so fetching, checking the kind and the typed read fit in
    // one expression, and the typed read comes last.
    PlistObject expect(PlistObject object, Kind kind, const char* key, const char* expected) const
    {
        if (plist_.kind(object) != kind) Json::throwWrongType(key, expected);
        return object;
    }

    PlistObject table(PlistObject object, const char* key) const
    {
        expect(object, Kind::Dictionary, key, "a dictionary");
        // 32 keys pass, 33 are refused. Extra keys within that limit are ignored, since only
        // expected names are looked up.
        if (plist_.count(object) > pointerFileKeysAtMost) refusePointerFile();
        return object;
    }

    PlistObject member(PlistObject dictionary, const char* key) const
    {
        const auto found = plist_.value(dictionary, QLatin1StringView(key));
        if (!found) Json::throwMissing(key);
        return *found;
    }

    double number(PlistObject dictionary, const char* key) const
    {
        const PlistObject found = member(dictionary, key);
        const Kind kind = plist_.kind(found);
        // Whole numbers are taken too, so a time stored as 2 instead of 2.0 is read; a text
        // holding digits is refused.
        if (kind != Kind::Real && kind != Kind::Integer) Json::throwWrongType(key, "a number");
        return plist_.real(found);
    }

    std::optional<double> optionalNumber(PlistObject dictionary, const char* key) const
    {
        // Only an absent key gives an empty result; a present value of the wrong kind still throws
        // in number().
        if (!plist_.value(dictionary, QLatin1StringView(key))) return std::nullopt;
        return number(dictionary, key);
    }

    std::int64_t integer(PlistObject dictionary, const char* key) const
    {
        return plist_.integer(expect(member(dictionary, key), Kind::Integer, key, "a whole number"));
    }

    bool boolean(PlistObject dictionary, const char* key) const
    {
        return plist_.boolean(expect(member(dictionary, key), Kind::Boolean, key, "true or false"));
    }

    // One of an enumeration's cases by its name.
    template<typename Enum, std::size_t count>
    Enum choice(PlistObject dictionary, const char* key, const std::array<Enum, count>& cases, const char* expected) const
    {
        // The kind is checked before the text comparison. The caller's case array decides what can
        // be read, so a new enumerator must be added there as well.
        const PlistObject found = expect(member(dictionary, key), Kind::String, key, "text");
        for (const Enum value : cases) {
            const QByteArray name = toText(value).toLatin1();
            if (plist_.textEquals(found, QLatin1StringView(name))) return value;
        }
        Json::throwWrongType(key, expected);
    }

    PlistObject dictionary(PlistObject dictionary, const char* key) const
    {
        return table(member(dictionary, key), key);
    }

    PlistObject list(PlistObject dictionary, const char* key) const
    {
        return expect(member(dictionary, key), Kind::Array, key, "a list");
    }

    // Counts entries against a limit shared by all sections before anything is built from them.
    std::uint64_t claim(std::uint64_t entries, std::uint64_t& used, std::uint64_t limit) const
    {
        // Subtracting avoids the overflow that used + entries could have, and it cannot wrap
        // because used never passes the limit. With a limit of 10 and 7 used, a list of 3 fits and
        // one of 4 is refused.
        if (entries > limit - used) refusePointerFile();
        used += entries;
        return entries;
    }

    RecordingPointerTrack track(PlistObject object)
    {
        RecordingPointerTrack result;
        result.duration = number(object, "duration");
        const PlistObject sectionList = list(object, "sections");
        // A local count is enough, as a file has one section list; samples and clicks are counted
        // in members because their lists recur in each section.
        std::uint64_t sectionsUsed = 0;
        const std::uint64_t count = claim(plist_.count(sectionList), sectionsUsed, RecordingPointerTrack::maximumSections);
        result.sections.reserve(qsizetype(count));
        for (std::uint64_t index = 0; index < count; ++index) {
            result.sections.append(section(table(plist_.item(sectionList, index), "sections")));
        }
        result.defaultOptions = options(dictionary(object, "defaultOptions"));
        return result;
    }

    RecordingPointerSection section(PlistObject object)
    {
        RecordingPointerSection result;
        result.start = number(object, "start");
        result.end = number(object, "end");
        result.scale = number(object, "scale");
        const PlistObject sampleList = list(object, "samples");
        // Draws on what earlier sections left over, so the limit holds for the whole track and not
        // for each section anew.
        const std::uint64_t sampleCount = claim(plist_.count(sampleList), samplesUsed_, RecordingPointerTrack::maximumSamples);
        result.samples.reserve(qsizetype(sampleCount));
        for (std::uint64_t index = 0; index < sampleCount; ++index) {
            const PlistObject sample = table(plist_.item(sampleList, index), "samples");
            // The braces fill the struct by position, so the reads must follow its field order.
            result.samples.append({number(sample, "time"), number(sample, "x"), number(sample, "y"), boolean(sample, "visible")});
        }
        const PlistObject clickList = list(object, "clicks");
        const std::uint64_t clickCount = claim(plist_.count(clickList), clicksUsed_, RecordingPointerTrack::maximumClicks);
        result.clicks.reserve(qsizetype(clickCount));
        for (std::uint64_t index = 0; index < clickCount; ++index) {
            const PlistObject click = table(plist_.item(clickList, index), "clicks");
            result.clicks.append({number(click, "time"), number(click, "x"), number(click, "y"), integer(click, "button")});
        }
        // Tested first because dictionary() throws when the key is missing.
        if (plist_.value(object, QLatin1StringView("camera"))) result.camera = camera(dictionary(object, "camera"));
        result.cameraStart = optionalNumber(object, "cameraStart");
        result.cameraEnd = optionalNumber(object, "cameraEnd");
        return result;
    }

    CameraOverlayOptions camera(PlistObject object) const
    {
        CameraOverlayOptions result;
        result.position = choice(object, "position", cameraPositions, "a camera corner");
        result.shape = choice(object, "shape", cameraShapes, "a camera shape");
        result.size = number(object, "size");
        result.mirrored = boolean(object, "mirrored");
        return result;
    }

    // All five keys are required, so none of the struct's default values survives into the result.
    RecordingPointerOptions options(PlistObject object) const
    {
        RecordingPointerOptions result;
        result.visible = boolean(object, "visible");
        result.size = number(object, "size");
        result.smooth = boolean(object, "smooth");
        result.clicks = boolean(object, "clicks");
        result.style = choice(object, "style", RecordingPointerOptions::styles, "\"arrow\" or \"dot\"");
        return result;
    }

    // Held by reference: the reader must outlive the decoder, as it does in load().
    const PropertyListReader& plist_;
    // Running totals that are never reset, so one decoder serves for a single file() call.
    std::uint64_t samplesUsed_ = 0;
    std::uint64_t clicksUsed_ = 0;
};

} // namespace

// For clip.mp4 this gives clip.veskpointer; a video that is moved or renamed finds its track only
// if this file goes along.
QString RecordingPointerStore::cursorPath(const QString& videoPath)
{
    return Files::replacingExtension(videoPath, QStringLiteral("veskpointer"));
}

QByteArray RecordingPointerStore::data(const RecordingPointerTrack& track, const QString& videoPath)
{
    // Checked before encoding, so that a track load() would refuse does not become a file.
    track.validate();
    // The identity is the video's at this moment. The video must be finished before this call,
    // because a later change of size or modification time makes load() refuse the track.
    const FileIdentity video = RecordingProjectStore::identity(videoPath);
    PointerFileEncoder encoder;
    const PlistRef top = encoder.file(track, video);
    QByteArray bytes = encoder.plist.finish(top);
    // Checked at the end, when the encoded size is known.
    if (bytes.size() > maximumBytes) refusePointerFile();
    return bytes;
}

std::optional<RecordingPointerTrack> RecordingPointerStore::load(const QString& videoPath, qint64 limit)
{
    const QString path = cursorPath(videoPath);
    // A video without a cursor file is an ordinary case and gives an empty result; trouble with a
    // file that exists throws.
    if (!Files::exists(path)) return std::nullopt;
    const auto attributes = FileIdentity::of(path);
    // Turns away a file that is too large before any of it is read.
    if (!attributes || attributes->bytes > limit) refusePointerFile();
    // Asks for one byte more than allowed, so a file that grew after the size check is noticed:
    // with a limit of 100, getting 101 bytes means too large.
    const QByteArray bytes = Files::readUpTo(path, limit + 1);
    if (bytes.size() > limit) refusePointerFile();

    const PropertyListReader plist(bytes);
    // The decoder is a temporary that ends with this statement; its result is returned by value.
    const auto file = PointerFileDecoder(plist).file();
    const FileIdentity video = RecordingProjectStore::identity(videoPath);
    // The modification time is compared exactly, with no tolerance, so it has to come back from
    // the file as it was written.
    if (file.version != pointerFileVersion || file.bytes != video.bytes || file.modified != video.modified) refusePointerFile();
    // Decoding checks kinds and counts but no value ranges, so the track may be handed out only
    // after this.
    file.track.validate();
    return file.track;
}

} // namespace vesk
