/*
 * Folds a burst of schedule() calls into one refresh from the event loop, with the running timer
 * as the mark that one is due.
 */
#include "ui/RefreshCoalescer.h"

namespace vesk {

RefreshCoalescer::RefreshCoalescer(std::function<void()> refresh, QObject* parent)
    : QObject(parent)
    , refresh_(std::move(refresh))
{
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, [this] { refresh_(); });
}

void RefreshCoalescer::schedule()
{
    if (!timer_.isActive()) timer_.start();
}

void RefreshCoalescer::flush()
{
    if (!timer_.isActive()) return;
    // Stopped first, so that a schedule() made during the refresh starts a new run.
    timer_.stop();
    refresh_();
}

} // namespace vesk
