#pragma once

#include "platform/Desktop.h"

#include <QList>
#include <QStringList>

namespace vesk::test {

// Records what would have been opened or revealed.
class FakeDesktop : public Desktop {
public:
    void openFolder(const QString& path) override { openedFolders.append(path); }
    void reveal(const QString& path) override { revealed.append(path); }
    void openUrl(const QUrl& url) override { openedUrls.append(url); }

    QStringList openedFolders;
    QStringList revealed;
    QList<QUrl> openedUrls;
};

} // namespace vesk::test
