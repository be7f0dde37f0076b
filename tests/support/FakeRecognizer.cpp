/*
 * Notes the thread, its scheduling policy and the picture's sharing before it answers, so failing
 * calls are recorded too.
 */
#include "support/FakeRecognizer.h"

#include "platform/PlatformError.h"

#include <sched.h>

namespace vesk::test {

RecognizedContent FakeRecognizer::recognize(QImage image)
{
    onlyReference = image.isDetached();
    lastThread = QThread::currentThread();
    lastPolicy = ::sched_getscheduler(0);
    ++calls;
    if (failure) throw PlatformError(*failure);
    return content;
}

} // namespace vesk::test
