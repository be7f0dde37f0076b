#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

namespace vesk::test {

// Sets environment variables (or removes those given no value) for the life of the object, and then puts back
// what was there before.
class ScopedEnvironment {
public:
    using Values = QList<QPair<QByteArray, std::optional<QByteArray>>>;

    explicit ScopedEnvironment(const Values& values);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    Values previous_;
};

} // namespace vesk::test
