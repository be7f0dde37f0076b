/*
 * Answers area grabs from the picture callback or with a plain fill of the requested size, while
 * window grabs always throw.
 */
#include "support/FakeScreen.h"

#include "platform/PlatformError.h"

namespace vesk::test {

QImage FakeScreenGrabber::grab(const QRect& nativeRect, const ScreenComposition& composition)
{
    // Runs before the grab is logged, so it sees only earlier grabs and can still change the
    // picture.
    if (onGrab) onGrab();
    grabs.append(nativeRect);
    compositions.append(composition);
    if (picture) return picture(nativeRect);
    QImage image(nativeRect.size(), QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage FakeScreenGrabber::grabWindow(quint32)
{
    throw PlatformError(QStringLiteral("The window closed before it could be captured."));
}

std::unique_ptr<FrameStream> FakeScreenGrabber::stream(const QRect&, double, bool)
{
    return nullptr;
}

} // namespace vesk::test
