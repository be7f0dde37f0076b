#pragma once

#include <QString>
#include <QUrl>

namespace vesk {

// Hands folders, files and links to the desktop's own applications; never through a shell.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Opens the folder in the file manager.
    virtual void openFolder(const QString& path) = 0;
    // Shows the file selected in its folder in the file manager; opens the folder when no file manager
    // offers that.
    virtual void reveal(const QString& path) = 0;
    // Opens the link in the application the desktop chose for it; false when nothing could take it.
    virtual bool openUrl(const QUrl& url) = 0;
};

} // namespace vesk
