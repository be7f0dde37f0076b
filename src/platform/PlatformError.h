#pragma once

#include <QString>

#include <stdexcept>
#include <system_error>

namespace vesk {

// A failure reported by the operating system or a system library, worded as one sentence
// ("Could not read /path/library.json: Permission denied.").
class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const QString& sentence, std::error_code code = {});

    // "Could not <operation>: <strerror(errnum)>." with EIO standing in for an unknown code; a full disk
    // or quota is said as such.
    static PlatformError fromErrno(int errnum, const QString& operation);
    // The cause alone, as fromErrno words it ("the disk is full").
    static QString reason(int errnum);

    std::error_code code() const { return code_; }

private:
    std::error_code code_;
};

} // namespace vesk
