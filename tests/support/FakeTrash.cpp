/*
 * Moves a file into a folder under the temporary directory, then records its original path; a
 * refusal throws before anything moves.
 */
#include "support/FakeTrash.h"

#include "library/Files.h"
#include "library/UuidText.h"
#include "platform/PlatformError.h"

#include <QDir>
#include <QFileInfo>

namespace vesk::test {

void FakeTrash::moveToTrash(const QString& path)
{
    if (refusal) throw PlatformError(*refusal);
    const QString bin = QDir::temp().filePath(QStringLiteral("fake-trash"));
    Files::createPrivateDirectories(bin);
    // The fresh id in front keeps two trashed files of the same name apart.
    Files::rename(path, Files::join(bin, newUuidText() + QLatin1Char('-') + QFileInfo(path).fileName()));
    trashed.append(path);
}

} // namespace vesk::test
