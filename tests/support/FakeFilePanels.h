#pragma once

#include "platform/FilePanels.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <optional>

namespace vesk::test {

// Answers each panel with a prepared choice and keeps the requests.
class FakeFilePanels : public FilePanels {
public:
    QStringList chooseFiles(const OpenRequest& request) override;
    std::optional<QString> chooseSaveLocation(const SaveRequest& request) override;
    void chooseSaveLocationLater(const SaveRequest& request, QObject* context, std::function<void(const QString&)> chosen) override;
    // Confirms the free-standing panel last opened with this path.
    void confirmLaterSave(const QString& path);

    QStringList chosenFiles;              // empty: the user cancels
    std::optional<QString> saveLocation;  // none: the user cancels
    QList<OpenRequest> openRequests;
    QList<SaveRequest> saveRequests;
    std::function<void(const QString&)> laterSave; // the panel still open, if any
    QPointer<QObject> laterSaveContext;
};

} // namespace vesk::test
