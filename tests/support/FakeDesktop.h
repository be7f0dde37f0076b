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
    bool openUrl(const QUrl& url) override
    {
        openedUrls.append(url);
        return opensLinks;
    }

    QStringList openedFolders;
    QStringList revealed;
    QList<QUrl> openedUrls;
    // Whether some application takes the links; false as on a desktop without a mail program.
    bool opensLinks = true;
};

} // namespace vesk::test
