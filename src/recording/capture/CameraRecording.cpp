#include "recording/capture/CameraRecording.h"

#include "library/UuidText.h"
#include "library/VeskError.h"

#include <QDir>
#include <QFile>

namespace vesk {

CameraRecording::CameraRecording(CameraOverlayOptions options, const QString& directory, Failed failed)
    : url_(QDir(directory).filePath(QStringLiteral("Vesk-camera-%1.mov").arg(newUuidText())))
    , options_(options)
    , failed_(std::move(failed))
{
}

std::shared_ptr<CameraRecording> CameraRecording::make(const CameraOverlayOptions& options, const QString& directory,
                                                       Failed failed)
{
    return std::make_shared<CameraRecording>(options, directory, std::move(failed));
}

QString CameraRecording::notConnectedSentence()
{
    return QStringLiteral("The selected camera is not connected. Choose a camera in Settings → Recording.");
}

QCoro::Task<> CameraRecording::start(QString deviceID)
{
    Q_UNUSED(deviceID);
    throw VeskError(notConnectedSentence());
    co_return;
}

QCoro::Task<qint64> CameraRecording::finish()
{
    throw VeskError(QStringLiteral("No camera frames were recorded."));
    co_return 0;
}

QCoro::Task<> CameraRecording::cancel()
{
    co_return;
}

void CameraRecording::removeTemporaryFile()
{
    QFile::remove(url_);
}

void CameraRecording::reportFailure(std::exception_ptr error) const
{
    if (failed_) failed_(id_, std::move(error));
}

} // namespace vesk
