/*
 * Keeps settings as one JSON object in memory, read from a file at construction, and answers typed
 * lookups from that copy, converting leniently between booleans, numbers and text. Changes are
 * collected in a batch; write reads the file again, lays the batch over it and replaces the file
 * in one step. A file that cannot be used is renamed aside, and a notice tells what became of it.
 */
#include "platform/UserDefaults.h"

#include "platform/JsonLimits.h"
#include "platform/PlatformError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <limits>
#include <map>
#include <string_view>
#include <system_error>

namespace vesk {

namespace {

// JSON has no type for bytes, so they are stored as an object with this single key, holding base64
// text.
const char* const dataKey = "$data";

std::string key(const QString& text)
{
    return text.toStdString();
}

// Casting a double outside the range of qint64 is undefined, so the limits are tested first.
// 9.2e18 lies just below 2^63, about 9.223e18; from there on the largest value is returned.
qint64 saturated(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= 9.2e18) return std::numeric_limits<qint64>::max();
    if (value <= -9.2e18) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value); // truncates towards zero
}

// Leading white space, an optional sign, then decimal digits up to the first other character.
qint64 leadingInteger(const QString& text)
{
    int index = 0;
    while (index < text.size() && text.at(index).isSpace()) ++index;
    bool negative = false;
    if (index < text.size() && (text.at(index) == QLatin1Char('-') || text.at(index) == QLatin1Char('+'))) {
        negative = text.at(index) == QLatin1Char('-');
        ++index;
    }
    qint64 value = 0;
    for (; index < text.size() && text.at(index) >= QLatin1Char('0') && text.at(index) <= QLatin1Char('9'); ++index) {
        const int digit = text.at(index).unicode() - '0';
        // Tested before multiplying, so that value * 10 + digit cannot overflow. After
        // 922337203685477580 a digit of 7 still fits, as the bound is then exactly that number; a
        // digit of 8 lowers the bound by one and the limit is returned.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10) {
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// Skips white space, one sign and leading zeros, then judges by the next character alone: "007"
// and "yes" are true, while "0", "0.5" and "no" are false.
bool textIsTrue(const QString& text)
{
    int index = 0;
    while (index < text.size() && text.at(index).isSpace()) ++index;
    if (index < text.size() && (text.at(index) == QLatin1Char('-') || text.at(index) == QLatin1Char('+'))) ++index;
    while (index < text.size() && text.at(index) == QLatin1Char('0')) ++index;
    if (index >= text.size()) return false;
    const QChar first = text.at(index);
    return first == QLatin1Char('Y') || first == QLatin1Char('y') || first == QLatin1Char('T')
        || first == QLatin1Char('t') || (first >= QLatin1Char('1') && first <= QLatin1Char('9'));
}

// The text of each top-level value of a JSON object as it stands in the file, by key; a later duplicate wins,
// as it does when parsing. Only for text that parsed as an object.
std::map<std::string, std::string_view> valueTexts(std::string_view text)
{
    // The views point into the text passed in, which must outlive this map; write keeps its Stored
    // for that long.
    std::map<std::string, std::string_view> values;
    std::size_t at = 0;
    const auto skipSpace = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
    };
    const auto skipString = [&] { // from the opening quote to past the closing one
        for (++at; at < text.size() && text[at] != '"'; ++at) {
            // An escaped character is passed over together with its backslash, so an escaped quote
            // does not end the string.
            if (text[at] == '\\') ++at;
        }
        ++at;
    };
    // The parser takes a byte order mark before the object.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") at = 3;
    skipSpace();
    if (at >= text.size() || text[at] != '{') return values;
    ++at;
    while (true) {
        skipSpace();
        if (at >= text.size() || text[at] == '}') break;
        const std::size_t keyStart = at;
        skipString();
        const auto name = nlohmann::json::parse(std::string(text.substr(keyStart, at - keyStart))).get<std::string>();
        skipSpace();
        ++at; // :
        skipSpace();
        const std::size_t valueStart = at;
        // The value ends at a comma or closing bracket at depth 0. In {"a":[1,2],"b":3} the comma
        // between 1 and 2 is met at depth 1 and passed over; the one after the bracket is met at
        // depth 0 and ends the value.
        for (int depth = 0; at < text.size(); ++at) {
            const char c = text[at];
            if (c == '"') {
                skipString();
                // skipString stops past the closing quote; the step back makes up for the loop's
                // own increment.
                --at;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0) break;
                --depth;
            } else if (c == ',' && depth == 0) {
                break;
            }
        }
        std::size_t valueEnd = at;
        while (valueEnd > valueStart && std::isspace(static_cast<unsigned char>(text[valueEnd - 1]))) --valueEnd;
        values[name] = text.substr(valueStart, valueEnd - valueStart);
        if (at < text.size() && text[at] == ',') ++at;
    }
    return values;
}

// Creates the folder and its missing parents (0700); the errno of the failure, or 0.
int makeFolders(const QByteArray& folder)
{
    if (::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST) return 0;
    // ENOENT means that a parent is missing, so that is made first and this folder tried again.
    // For /a/b/c with only /a there, the call for c makes b and then c.
    if (errno != ENOENT) return errno;
    const qsizetype slash = folder.lastIndexOf('/');
    // With no slash, or only the leading one, there is no parent left to create.
    if (slash <= 0) return ENOENT;
    if (const int error = makeFolders(folder.left(slash))) return error;
    return ::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

// Replaces the file with the text all at once: a private temporary file beside it is written, flushed and
// renamed over it, then the folder is flushed. The errno of the failure, or 0; a failure leaves no
// temporary file.
int replace(const QByteArray& path, const std::string& text)
{
    QByteArray temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // 0600
    if (fd < 0) return errno;
    int error = 0;
    // write may take only part of the text, so each round goes on from what has been written; an
    // interrupted call is tried again.
    for (std::size_t written = 0; written < text.size() && !error;) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count >= 0) written += std::size_t(count);
        else if (errno != EINTR) error = errno;
    }
    // The text must be on disk before the rename, or a crash could leave the settings' name on an
    // incomplete file.
    if (!error && ::fsync(fd) != 0) error = errno;
    // Closed after an error too, but the first error is the one reported.
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(temporary.constData(), path.constData()) != 0) error = errno;
    if (error) {
        ::unlink(temporary.constData());
        return error;
    }
    // The rename changes the folder's entries, so the folder needs its own flush to keep it
    // through a crash. The file is already replaced by now, so a failure here is not reported.
    const qsizetype slash = path.lastIndexOf('/');
    const int folder = ::open(slash > 0 ? path.left(slash).constData() : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return 0;
}

} // namespace

UserDefaults::UserDefaults(QString path, qint64 limit)
    : path_(std::move(path))
    , limit_(limit)
{
    // Nothing comes back for a file that could not be used; the settings then start empty, and
    // readFile has already left a notice.
    if (auto stored = readFile()) values_ = std::move(stored->values);
    else values_ = nlohmann::json::object();
}

QString UserDefaults::standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Vesk/defaults.json");
}

UserDefaults& UserDefaults::standard()
{
    // The file is read on the first call; later calls get the same object.
    static UserDefaults instance(standardPath());
    return instance;
}

std::optional<UserDefaults::Stored> UserDefaults::readFile()
{
    // Non-blocking, and checked on the open descriptor: a pipe or device in the file's place must not
    // stop the start-up.
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Both errors mean there is no file to read, as on a first start: that counts as empty
    // settings, with nothing to set aside.
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) return Stored{nlohmann::json::object(), {}};
    QFile file;
    struct stat status {};
    // The descriptor is handed to QFile last, after the checks on type and size; from then on
    // QFile closes it.
    const bool usable = fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= limit_
                        && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    // Still ours when a check failed or QFile did not open it.
    if (fd >= 0 && !file.isOpen()) ::close(fd);
    if (usable) {
        // One byte more than the limit is asked for, so that a file that grew after fstat is
        // noticed: limit_ + 1 bytes fail the size test below.
        const QByteArray bytes = file.read(limit_ + 1);
        if (file.error() == QFileDevice::NoError && bytes.size() <= limit_ && !JsonLimits::check(bytes)) {
            // With exceptions turned off, malformed text gives a discarded value, which
            // is_object() turns down along with arrays and plain values.
            auto parsed = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
            if (parsed.is_object()) return Stored{std::move(parsed), bytes.toStdString()};
        }
    }
    setAside();
    return std::nullopt;
}

void UserDefaults::setAside()
{
    const QFileInfo file(path_);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    // The first try puts the time in the name; if that name is taken, the second adds " 2" after
    // the time, and so on up to 99.
    for (int attempt = 1; attempt < 100; ++attempt) {
        const QString name = QStringLiteral("%1 (unreadable %2%3).%4")
                                 .arg(file.completeBaseName(), stamp,
                                      attempt == 1 ? QString() : QStringLiteral(" %1").arg(attempt), file.suffix());
        const QString target = file.dir().filePath(name);
        // Never replaces an earlier copy; a rename keeps every byte whatever the file is.
        if (::renameat2(AT_FDCWD, QFile::encodeName(path_).constData(), AT_FDCWD, QFile::encodeName(target).constData(),
                        RENAME_NOREPLACE) == 0) {
            // For a link, the change would reach the file it points to, so only a regular file is
            // narrowed to its owner.
            if (QFileInfo(target).isFile() && !QFileInfo(target).isSymLink()) {
                QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
            }
            notice_ = QStringLiteral("The settings file could not be read, so Vesk uses its default settings; the old file was kept at %1.")
                          .arg(target);
            return;
        }
        // Another number helps only against a name already taken.
        if (errno != EEXIST) break;
    }
    notice_ = QStringLiteral("The settings file %1 could not be read or set aside, so Vesk uses its default settings and will not change it.")
                  .arg(path_);
}

// Returns a copy, so a value already handed out stays as it is when a later write replaces
// values_. The typed getters below look up through here.
std::optional<nlohmann::json> UserDefaults::object(const QString& name) const
{
    const auto found = values_.find(key(name));
    if (found == values_.end()) return std::nullopt;
    return *found;
}

qint64 UserDefaults::integer(const QString& name) const
{
    const auto value = object(name);
    if (!value) return 0;
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    // Tested before the general integer case, which unsigned numbers match too: there, one beyond
    // the qint64 range would not keep its value. 18446744073709551615 gives 9223372036854775807.
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        return number > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(number);
    }
    if (value->is_number_integer()) return value->get<qint64>();
    if (value->is_number_float()) return saturated(value->get<double>());
    if (value->is_string()) return leadingInteger(QString::fromStdString(value->get<std::string>()));
    return 0;
}

// A number is true unless it is zero. Null, arrays and objects count as false, just like an absent
// name.
bool UserDefaults::boolean(const QString& name) const
{
    const auto value = object(name);
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0;
    if (value->is_string()) return textIsTrue(QString::fromStdString(value->get<std::string>()));
    return false;
}

// Integers keep their digits, and other numbers get the shortest text that reads back as the same
// double, so 0.1 gives "0.1". Booleans, null, arrays and objects give nothing.
std::optional<QString> UserDefaults::string(const QString& name) const
{
    const auto value = object(name);
    if (!value) return std::nullopt;
    if (value->is_string()) return QString::fromStdString(value->get<std::string>());
    if (value->is_number_integer()) return QString::fromStdString(value->dump());
    if (value->is_number_float()) return QString::number(value->get<double>(), 'g', QLocale::FloatingPointShortest);
    return std::nullopt;
}

std::optional<QByteArray> UserDefaults::data(const QString& name) const
{
    const auto value = object(name);
    // An object with further keys is not the form setData writes, so it is not taken for bytes.
    if (!value || !value->is_object() || value->size() != 1) return std::nullopt;
    const auto text = value->find(dataKey);
    if (text == value->end() || !text->is_string()) return std::nullopt;
    // Strict decoding: a character outside base64 gives nothing rather than the bytes around it.
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text->get<std::string>()),
                                                   QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

// Setting a name again replaces its earlier value in the batch, whatever type that had.
void UserDefaults::Batch::setBool(const QString& name, bool value)
{
    values_[key(name)] = value;
}

void UserDefaults::Batch::setInteger(const QString& name, qint64 value)
{
    values_[key(name)] = value;
}

void UserDefaults::Batch::setDouble(const QString& name, double value)
{
    // JSON has no NaN or infinity; such a value is not stored rather than written as null.
    if (!std::isfinite(value)) return;
    values_[key(name)] = value;
}

void UserDefaults::Batch::setString(const QString& name, const QString& value)
{
    values_[key(name)] = value.toStdString();
}

void UserDefaults::Batch::setData(const QString& name, const QByteArray& value)
{
    // nlohmann reads a braced pair that starts with a string as a key and its value, so this makes
    // an object, not an array.
    values_[key(name)] = nlohmann::json{{dataKey, value.toBase64().toStdString()}};
}

void UserDefaults::write(const Batch& batch)
{
    // Read afresh, so that values another process has written since the last read are kept.
    const std::optional<Stored> stored = readFile();
    // With a file still there that could not be moved away, writing would destroy the only copy of
    // its content.
    if (!stored && QFileInfo::exists(path_)) {
        throw PlatformError(QStringLiteral("Could not write the settings file %1: it could not be read or set aside.").arg(path_));
    }
    // Once an unusable file has been set aside or is gone, the settings in memory are the base for
    // the new one.
    nlohmann::json merged = stored ? stored->values : values_;
    for (const auto& [name, value] : batch.values_.items()) merged[name] = value;

    // Values not in the batch are written as the file has them, so numbers keep their form ("1e5" would come
    // back as "100000.0") and the file its size.
    const auto kept = stored ? valueTexts(stored->text) : std::map<std::string, std::string_view>();
    // With {"a":1e5,"b":2} in the file and b set to 3 in the batch, this builds {"a":1e5,"b":3}: a
    // is copied as text, b is dumped from its new value.
    std::string text = "{";
    for (auto entry = merged.begin(); entry != merged.end(); ++entry) {
        // Anything beyond the opening brace means that an entry came before this one.
        if (text.size() > 1) text += ',';
        text += nlohmann::json(entry.key()).dump() + ':';
        const auto original = kept.find(entry.key());
        text += !batch.values_.contains(entry.key()) && original != kept.end() ? std::string(original->second)
                                                                               : entry.value().dump();
    }
    text += "}\n";
    // Checked before the file is replaced, since readFile refuses anything over limit_ and would
    // set the new file aside.
    if (qint64(text.size()) > limit_) {
        throw PlatformError(QStringLiteral("Could not write the settings file %1: the settings would be larger than %2 KB, "
                                           "which Vesk could not read again.").arg(path_).arg(limit_ / 1024),
                            std::error_code(EFBIG, std::generic_category()));
    }
    const QString folder = QFileInfo(path_).absolutePath();
    if (const int error = makeFolders(QFile::encodeName(folder))) {
        throw PlatformError::fromErrno(error, QStringLiteral("create the settings folder %1").arg(folder));
    }
    if (const int error = replace(QFile::encodeName(path_), text)) {
        throw PlatformError::fromErrno(error, QStringLiteral("write the settings file %1").arg(path_));
    }
    // Comes last because the steps above may throw: lookups must not show values that never
    // reached the file.
    values_ = std::move(merged);
}

} // namespace vesk
