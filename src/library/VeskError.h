#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace vesk {

// The application's one general error: a complete sentence for the user, shown unchanged by whoever catches it.
class VeskError : public std::runtime_error {
public:
    explicit VeskError(const QString& sentence);

    QString sentence() const;
};

// The user-facing text of any caught exception: the sentence of our own errors, the message of others.
QString describe(const std::exception& error);
// The same for a caught error of any kind; empty for none or one that is no std::exception.
QString describe(const std::exception_ptr& error);

} // namespace vesk
