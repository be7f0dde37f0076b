/*
 * Moves a file to the Trash through QFile and turns a failure into a PlatformError with Qt's
 * reason.
 */
#include "platform/SystemTrash.h"

#include "platform/PlatformError.h"

#include <QFile>

namespace vesk {

void SystemTrash::moveToTrash(const QString& path)
{
    QFile item(path);
    if (!item.moveToTrash()) {
        throw PlatformError(QStringLiteral("Could not move %1 to the Trash: %2.").arg(path, item.errorString()));
    }
}

} // namespace vesk
