#pragma once

#include "platform/FilePanels.h"

namespace vesk {

// Qt's own file dialog (not the desktop's), so the message line can be shown and xdotool can drive it.
// A save panel opens in the folder the last one saved to in this process, at first in Pictures.
class SystemFilePanels : public FilePanels {
public:
    QStringList chooseFiles(const OpenRequest& request) override;
    std::optional<QString> chooseSaveLocation(const SaveRequest& request) override;
    void chooseSaveLocationLater(const SaveRequest& request, QObject* context, std::function<void(const QString&)> chosen) override;
};

} // namespace vesk
