/*
 * Carries a sentence for the user through std::runtime_error as UTF-8 and turns caught errors back
 * into text.
 */
#include "library/VeskError.h"

namespace vesk {

VeskError::VeskError(const QString& sentence)
    : std::runtime_error(sentence.toStdString())
{
}

QString VeskError::sentence() const
{
    return QString::fromStdString(what());
}

QString describe(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

QString describe(const std::exception_ptr& error)
{
    if (!error) return {};
    // An exception_ptr does not expose its error; rethrowing it makes it catchable by type.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return describe(caught);
    } catch (...) {
        return {};
    }
}

} // namespace vesk
