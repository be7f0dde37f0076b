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
    return saveLocation;
}

} // namespace vesk::test
