#include "support/FakeRecognizer.h"

#include "platform/PlatformError.h"

namespace vesk::test {

RecognizedContent FakeRecognizer::recognize(const QImage&)
{
    lastThread = QThread::currentThread();
    ++calls;
    if (failure) throw PlatformError(*failure);
    return content;
}

} // namespace vesk::test
