#pragma once

#include "videoeditor/model/PreviewPlayer.h"

#include <QStringList>

#include <memory>

namespace vesk::test {

// Records what the editor model asks of its preview player; tests keep the shared record after handing the
// player to the model.
class FakePreviewPlayer : public PreviewPlayer {
public:
    struct Record {
        QStringList opened;
    };

    explicit FakePreviewPlayer(std::shared_ptr<Record> record)
        : record_(std::move(record))
    {
    }

    void open(const QString& path) override { record_->opened.append(path); }

private:
    std::shared_ptr<Record> record_;
};

} // namespace vesk::test
