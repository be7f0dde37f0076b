/*
 * Swaps a capture's source factory and selection closer for fakes, and puts both back on
 * destruction. Each new capture gets a fake source held in its preparation and kept as the latest
 * one; closing the selection cancels that source.
 */
#include "support/FakeScrollingSources.h"

#include "support/Eventually.h"
#include "support/ScrollingDocument.h"

namespace vesk::test {

FakeScrollingSources::FakeScrollingSources(ScrollingCapture& capture)
    : capture_(capture)
    , screenSources_(capture.makeSource)
    , closeSelector_(capture.session().closeSelection)
{
    capture.makeSource = [this](ScrollAxis axis, std::optional<UnifiedCaptureTarget>, QList<QPointer<QWidget>>) {
        const bool vertical = axis == ScrollAxis::vertical;
        source = std::make_shared<FakeScrollingSource>(scrollingDocument(vertical ? QSize(400, 3000) : QSize(3000, 400), 31),
                                                       vertical ? QSize(400, 600) : QSize(600, 400), axis);
        source->holdPrepare = true;
        axes.append(axis);
        return source;
    };
    capture.session().closeSelection = [this] {
        if (source) source->cancelSelection();
    };
}

FakeScrollingSources::~FakeScrollingSources()
{
    // Ends the capture before the originals go back, because the installed lambdas hold this
    // object's address and must not run after it is gone.
    end();
    capture_.makeSource = screenSources_;
    capture_.session().closeSelection = closeSelector_;
}

bool FakeScrollingSources::end()
{
    if (capture_.session().phase() == ScrollingSession::Phase::idle) return true;
    capture_.finish(false);
    // Lets a held preparation or frame resume so that the capture can reach idle; with nothing
    // waiting it does nothing.
    if (source) source->release();
    return eventually([&] { return capture_.session().phase() == ScrollingSession::Phase::idle; });
}

} // namespace vesk::test
