/*
 * Plays the user's side of the file panels. The two direct calls log the request and return a
 * preset answer, while a later save parks its callback until confirmLaterSave runs it.
 */
#include "support/FakeFilePanels.h"

#include <utility>

namespace vesk::test {

QStringList FakeFilePanels::chooseFiles(const OpenRequest& request)
{
    openRequests.append(request);
    return chosenFiles;
}

std::optional<QString> FakeFilePanels::chooseSaveLocation(const SaveRequest& request)
{
    saveRequests.append(request);
    // Filled in before the callbacks, so opened can change the panel and whileSaveIsOpen acts on
    // the result.
    savePanel.name = request.nameFieldValue;
    savePanel.filterName = request.filterName;
    savePanel.suffixes = request.allowedSuffixes;
    if (request.opened) request.opened(savePanel);
    if (whileSaveIsOpen) whileSaveIsOpen(request);
    return saveLocation;
}

void FakeFilePanels::chooseSaveLocationLater(const SaveRequest& request, QObject* context, std::function<void(const QString&)> chosen)
{
    saveRequests.append(request);
    laterSave = std::move(chosen);
    laterSaveContext = context;
}

void FakeFilePanels::confirmLaterSave(const QString& path)
{
    // Emptied before the call, so a second confirm does nothing and the callback may open another
    // panel. A destroyed context drops the choice.
    const auto chosen = std::exchange(laterSave, nullptr);
    if (chosen && laterSaveContext) chosen(path);
}

} // namespace vesk::test
