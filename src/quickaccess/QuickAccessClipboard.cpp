/*
 * Copies a capture to the clipboard and returns the message to show: a recording goes as a link to
 * its file, a screenshot as an image read from its file.
 */
#include "quickaccess/QuickAccessClipboard.h"

#include "library/ImageTools.h"
#include "platform/Clipboard.h"
#include "platform/Platform.h"

#include <QFileInfo>
#include <QUrl>

namespace vesk {

QCoro::Task<std::optional<QString>> QuickAccessClipboard::copy(CaptureItem item, QString source)
{
    if (item.isVideo) {
        // The clipboard gets just the file's URL, so the recording must still exist.
        if (!QFileInfo::exists(source)) co_return QStringLiteral("The original recording is no longer available.");
        Platform::clipboard().setFileUrls({QUrl::fromLocalFile(source)});
        co_return QStringLiteral("Original MP4 copied. Paste it to share.");
    }
    QCoro::Task<ImageTools::Copied> copying = ImageTools::copyFile(std::move(source));
    switch (co_await std::move(copying)) {
    case ImageTools::Copied::yes: co_return QStringLiteral("Image copied. Paste it to share.");
    case ImageTools::Copied::unreadable: co_return QStringLiteral("Could not read this screenshot.");
    case ImageTools::Copied::superseded: break;
    }
    // A superseded copy returns no message at all, neither success nor failure.
    co_return std::nullopt;
}

} // namespace vesk
