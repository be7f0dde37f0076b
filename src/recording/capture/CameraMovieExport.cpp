#include "recording/capture/CameraMovieExport.h"

#include "library/VeskError.h"

namespace vesk {

QString CameraMovieExport::unavailableSentence()
{
    return QStringLiteral("The camera picture could not be added to the recording.");
}

void CameraMovieExport::exportMovie(const Request& request, const std::function<void()>& checkCancelled)
{
    Q_UNUSED(request);
    if (checkCancelled) checkCancelled();
    throw VeskError(unavailableSentence());
}

} // namespace vesk
