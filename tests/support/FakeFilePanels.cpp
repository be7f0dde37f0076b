#include "support/FakeFilePanels.h"

namespace vesk::test {

QStringList FakeFilePanels::chooseFiles(const OpenRequest& request)
{
    openRequests.append(request);
    return chosenFiles;
}

std::optional<QString> FakeFilePanels::chooseSaveLocation(const SaveRequest& request)
{
    saveRequests.append(request);
    savePanel.name = request.nameFieldValue;
    savePanel.filterName = request.filterName;
    savePanel.suffixes = request.allowedSuffixes;
    if (request.opened) request.opened(savePanel);
    if (whileSaveIsOpen) whileSaveIsOpen(request);
    return saveLocation;
}

} // namespace vesk::test
