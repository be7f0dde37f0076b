#include "support/FakeRecognizer.h"

#include "platform/PlatformError.h"

namespace vesk::test {

RecognizedContent FakeRecognizer::recognize(QImage image)
{
    onlyReference = image.isDetached();
    lastThread = QThread::currentThread();
    ++calls;
    if (failure) throw PlatformError(*failure);
    return content;
}

} // namespace vesk::test
