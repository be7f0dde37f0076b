#include "quickaccess/QuickAccessClipboard.h"

#include "library/VeskError.h"
#include "platform/Clipboard.h"
#include "platform/ImageInput.h"

#include <QFileInfo>
#include <QUrl>

namespace vesk {

void QuickAccessClipboard::copy(const CaptureItem& item, const QString& source, Clipboard& clipboard)
{
    std::optional<QImage> image;
    if (item.isVideo) {
        if (!QFileInfo::exists(source)) throw VeskError(QStringLiteral("The original recording is no longer available."));
    } else {
        image = ImageInput::read(source);
        if (!image) throw VeskError(QStringLiteral("Could not read this screenshot."));
    }
    try {
        if (image) {
            clipboard.setImage(*image);
        } else {
            clipboard.setFileUrls({QUrl::fromLocalFile(source)});
        }
    } catch (const std::exception&) {
        throw VeskError(QStringLiteral("Could not copy. Try saving a file instead."));
    }
}

} // namespace vesk
