/*
 * Applies a list of variables in order and remembers each one's former state, telling unset from
 * set but empty.
 */
#include "support/ScopedEnvironment.h"

#include <QtGlobal>

namespace vesk::test {
namespace {

void put(const QByteArray& name, const std::optional<QByteArray>& value)
{
    if (value) {
        qputenv(name.constData(), *value);
    } else {
        qunsetenv(name.constData());
    }
}

} // namespace

ScopedEnvironment::ScopedEnvironment(const Values& values)
{
    for (const auto& [name, value] : values) {
        // Prepending makes the destructor undo in reverse, so a name listed twice ends with its
        // first, original value.
        previous_.prepend({name, qEnvironmentVariableIsSet(name.constData()) ? std::optional(qgetenv(name.constData())) : std::nullopt});
        put(name, value);
    }
}

ScopedEnvironment::~ScopedEnvironment()
{
    for (const auto& [name, value] : previous_) put(name, value);
}

} // namespace vesk::test
