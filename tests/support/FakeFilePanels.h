#pragma once

#include "platform/FilePanels.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace vesk::test {

// Answers each panel with a prepared choice and keeps the requests.
class FakeFilePanels : public FilePanels {
public:
    QStringList chooseFiles(const OpenRequest& request) override;
    std::optional<QString> chooseSaveLocation(const SaveRequest& request) override;

    QStringList chosenFiles;              // empty: the user cancels
    std::optional<QString> saveLocation;  // none: the user cancels
    QList<OpenRequest> openRequests;
    QList<SaveRequest> saveRequests;
};

} // namespace vesk::test
