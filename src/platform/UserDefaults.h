#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace vesk {

// The user's settings: one JSON object of typed values in "$XDG_CONFIG_HOME/Vesk/defaults.json", so a
// Boolean stays a Boolean and a number a number. Bytes are stored as {"$data": "<base64>"}.
// Reads come from the object loaded at construction; each write replaces the file atomically.
// A file that is not a readable JSON object (or not a regular file, or nested too deep) is never read
// blocking and never overwritten: it is renamed aside in its folder first, and the defaults are used.
class UserDefaults {
public:
    // Files above this size are not read, and none is written.
    static constexpr qint64 byteLimit = 16 * 1024 * 1024;

    explicit UserDefaults(QString path, qint64 limit = byteLimit);

    // The process-wide defaults over the standard file.
    static UserDefaults& standard();
    static QString standardPath();

    QString path() const { return path_; }
    // The sentence for the user when an unreadable file was set aside (or could not be).
    std::optional<QString> notice() const { return notice_; }

    // The stored value as it is; none when the key is absent.
    std::optional<nlohmann::json> object(const QString& key) const;

    // Lenient readings: an absent key or an unusable value reads 0 / false / none.
    // integer: whole part of a number, 1 or 0 for a Boolean, the leading decimal digits of a text.
    qint64 integer(const QString& key) const;
    // boolean: a Boolean, a number other than 0, or a text beginning with Y, T or a digit 1 to 9.
    bool boolean(const QString& key) const;
    // string: a text, or a number as its decimal text.
    std::optional<QString> string(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;

    // Values written together in one replacement of the file; keys not named keep their stored values.
    class Batch {
    public:
        void setBool(const QString& key, bool value);
        void setInteger(const QString& key, qint64 value);
        void setDouble(const QString& key, double value);
        void setString(const QString& key, const QString& value);
        void setData(const QString& key, const QByteArray& value);

    private:
        friend class UserDefaults;
        nlohmann::json values_ = nlohmann::json::object();
    };

    // Merges the batch into the file as it is on disk now and writes it atomically (folder 0700,
    // file 0600); values not in the batch keep the text the file has for them. Throws PlatformError, with
    // the errno as its code, when the file cannot be written, or with EFBIG when it would be larger than the
    // limit; the stored values then stay.
    void write(const Batch& batch);

private:
    struct Stored {
        nlohmann::json values;
        std::string text; // as read; empty when there is no file
    };
    // The stored object; none when a file is there that cannot be used, which is then set aside.
    std::optional<Stored> readFile();
    void setAside();

    QString path_;
    qint64 limit_;
    nlohmann::json values_;
    std::optional<QString> notice_;
};

} // namespace vesk
