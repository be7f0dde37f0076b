#include "platform/UserDefaults.h"

#include "platform/JsonLimits.h"
#include "platform/PlatformError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <limits>

namespace vesk {

namespace {

const char* const dataKey = "$data";

std::string key(const QString& text)
{
    return text.toStdString();
}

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
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10) {
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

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

} // namespace

UserDefaults::UserDefaults(QString path, qint64 limit)
    : path_(std::move(path))
    , limit_(limit)
{
    values_ = readFile().value_or(nlohmann::json::object());
}

QString UserDefaults::standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Vesk/defaults.json");
}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults instance(standardPath());
    return instance;
}

std::optional<nlohmann::json> UserDefaults::readFile()
{
    // Non-blocking, and checked on the open descriptor: a pipe or device in the file's place must not
    // stop the start-up.
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) return nlohmann::json::object();
    QFile file;
    struct stat status {};
    const bool usable = fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= limit_
                        && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    if (fd >= 0 && !file.isOpen()) ::close(fd);
    if (usable) {
        const QByteArray bytes = file.read(limit_ + 1);
        if (file.error() == QFileDevice::NoError && bytes.size() <= limit_ && !JsonLimits::check(bytes)) {
            auto parsed = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
            if (parsed.is_object()) return parsed;
        }
    }
    setAside();
    return std::nullopt;
}

void UserDefaults::setAside()
{
    const QFileInfo file(path_);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    for (int attempt = 1; attempt < 100; ++attempt) {
        const QString name = QStringLiteral("%1 (unreadable %2%3).%4")
                                 .arg(file.completeBaseName(), stamp,
                                      attempt == 1 ? QString() : QStringLiteral(" %1").arg(attempt), file.suffix());
        const QString target = file.dir().filePath(name);
        // Never replaces an earlier copy; a rename keeps every byte whatever the file is.
        if (::renameat2(AT_FDCWD, QFile::encodeName(path_).constData(), AT_FDCWD, QFile::encodeName(target).constData(),
                        RENAME_NOREPLACE) == 0) {
            if (QFileInfo(target).isFile() && !QFileInfo(target).isSymLink()) {
                QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
            }
            notice_ = QStringLiteral("The settings file could not be read, so Vesk uses its default settings; the old file was kept at %1.")
                          .arg(target);
            return;
        }
        if (errno != EEXIST) break;
    }
    notice_ = QStringLiteral("The settings file %1 could not be read or set aside, so Vesk uses its default settings and will not change it.")
                  .arg(path_);
}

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
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        return number > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(number);
    }
    if (value->is_number_integer()) return value->get<qint64>();
    if (value->is_number_float()) return saturated(value->get<double>());
    if (value->is_string()) return leadingInteger(QString::fromStdString(value->get<std::string>()));
    return 0;
}

bool UserDefaults::boolean(const QString& name) const
{
    const auto value = object(name);
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0;
    if (value->is_string()) return textIsTrue(QString::fromStdString(value->get<std::string>()));
    return false;
}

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
    if (!value || !value->is_object() || value->size() != 1) return std::nullopt;
    const auto text = value->find(dataKey);
    if (text == value->end() || !text->is_string()) return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text->get<std::string>()),
                                                   QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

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
    values_[key(name)] = nlohmann::json{{dataKey, value.toBase64().toStdString()}};
}

void UserDefaults::write(const Batch& batch)
{
    const std::optional<nlohmann::json> stored = readFile();
    if (!stored && QFileInfo::exists(path_)) {
        throw PlatformError(QStringLiteral("Could not write the settings file %1: it could not be read or set aside.").arg(path_));
    }
    nlohmann::json merged = stored.value_or(values_);
    for (const auto& [name, value] : batch.values_.items()) merged[name] = value;

    const QString folder = QFileInfo(path_).absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder)) {
            throw PlatformError(QStringLiteral("Could not create the settings folder %1.").arg(folder));
        }
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) {
        throw PlatformError(QStringLiteral("Could not write the settings file %1: %2.").arg(path_, file.errorString()));
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Compact: indentation grows with the depth of every value and would multiply the size of a deep file.
    const std::string text = merged.dump() + '\n';
    if (qint64(text.size()) > limit_) {
        throw PlatformError(QStringLiteral("Could not write the settings file %1: the settings would be larger than %2 KB, "
                                           "which Vesk could not read again.").arg(path_).arg(limit_ / 1024));
    }
    file.write(text.data(), qint64(text.size()));
    if (!file.commit()) {
        throw PlatformError(QStringLiteral("Could not write the settings file %1: %2.").arg(path_, file.errorString()));
    }
    values_ = std::move(merged);
}

} // namespace vesk
