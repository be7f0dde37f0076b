#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace vesk {

// The byte size and modification date by which side files, edit projects and uploads recognise the
// file they belong to. Copies keep it (Files::copyRegularFile). Every place compares identities made here,
// so the date is always converted the same way.
struct FileIdentity {
    qint64 bytes = 0;
    // Seconds since 2001-01-01 00:00:00 UTC, the reference date stored side files use.
    double modified = 0;

    // The identity of the regular file the path leads to after resolving symbolic links; none when that is
    // not a regular file. Failures to resolve or inspect it are thrown as PlatformError.
    static std::optional<FileIdentity> of(const QString& path);

    bool operator==(const FileIdentity&) const = default;
};

} // namespace vesk
