#pragma once

#include "library/CancellationError.h"
#include "library/VeskError.h"

#include <QFuture>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

namespace vesk {

// What work the editor model sends off the main thread hands back: a value, a cancellation, or the sentence of
// its failure. Nothing is thrown across threads.
template<typename T>
struct BackgroundOutcome {
    std::optional<T> value;
    bool cancelled = false;
    QString error;
};

// Runs `work` on the thread pool, catching what it throws into the outcome.
template<typename T, typename Work>
QFuture<BackgroundOutcome<T>> runInBackground(Work work)
{
    return QtConcurrent::run([work = std::move(work)] {
        BackgroundOutcome<T> outcome;
        try {
            outcome.value.emplace(work());
        } catch (const CancellationError&) {
            outcome.cancelled = true;
        } catch (const std::exception& error) {
            outcome.error = describe(error);
        }
        return outcome;
    });
}

} // namespace vesk
