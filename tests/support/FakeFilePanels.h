#pragma once

#include "platform/FilePanels.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

namespace vesk::test {

// A save panel that only remembers its name field and its type.
class FakeSavePanel : public FilePanels::SavePanel {
public:
    QString nameFieldValue() const override { return name; }
    void setNameFieldValue(const QString& value) override { name = value; }
    void setAllowedType(const QString& filter, const QStringList& allowed) override
    {
        filterName = filter;
        suffixes = allowed;
    }

    QString name;
    QString filterName;
    QStringList suffixes;
};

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
    // What the user does in a save panel before it closes (in its options area, say).
    std::function<void(const SaveRequest&)> whileSaveIsOpen;
    // The last save panel as it closed.
    FakeSavePanel savePanel;
    std::function<void(const QString&)> laterSave; // the panel still open, if any
    QPointer<QObject> laterSaveContext;
};

} // namespace vesk::test
