#pragma once

#include "platform/Trash.h"

#include <QStringList>

#include <optional>

namespace vesk::test {

// Records what was trashed and moves it aside, or refuses with a set sentence.
class FakeTrash : public Trash {
public:
    void moveToTrash(const QString& path) override;

    QStringList trashed;
    std::optional<QString> refusal;
};

} // namespace vesk::test
