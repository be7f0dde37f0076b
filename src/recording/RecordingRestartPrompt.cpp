/*
 * Composes the wording and buttons of the restart question from the take's number and pause state,
 * and neither shows it nor touches the recording.
 */
#include "recording/RecordingRestartPrompt.h"

namespace vesk {

Alert RecordingRestartPrompt::make(int take, bool paused)
{
    const QString keep = paused ? QStringLiteral("Cancel to keep this take paused.")
                                : QStringLiteral("Cancel to keep recording this take.");
    // The three seconds repeat the count in RecordingSession::restartTake(), so change both
    // together; the text's closing space separates it from `keep`.
    return Alert{QStringLiteral("Restart this recording?"),
                 QStringLiteral("Take %1 will be replaced once the new capture starts, using the same screen area, audio "
                                "and camera settings. A three-second countdown gives you time to get ready. Stop during "
                                "the countdown to save the previous take. ")
                         .arg(take)
                     + keep,
                 {QStringLiteral("Cancel"), QStringLiteral("Restart take")},
                 {}};
}

} // namespace vesk
