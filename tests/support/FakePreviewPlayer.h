#pragma once

#include "videoeditor/model/PreviewPlayer.h"

#include <QStringList>

#include <functional>
#include <utility>
#include <map>
#include <memory>
#include <vector>

namespace vesk::test {

// Records what the editor model asks of its preview player, and lets a test finish seeks, tick the time
// observers and end playback; tests keep the shared record after handing the player to the model.
class FakePreviewPlayer : public PreviewPlayer {
public:
    struct Record {
        QStringList opened;
        // Items given after the plain recording, the last one kept.
        int replaced = 0;
        std::optional<media::Composition> playable;
        std::optional<RecordingCanvasComposition> canvas;
        std::optional<double> forwardEnd;
        std::vector<double> seeks;
        int plays = 0;
        double time = 0;
        double rate = 0;
        std::vector<std::function<void(bool)>> pendingSeeks;
        std::map<int, std::function<void(double)>> observers;
        std::map<int, std::function<void()>> endObservers;
        int nextToken = 1;

        // Runs the completions of the seeks asked for so far.
        void finishSeeks(bool finished = true)
        {
            const std::vector<std::function<void(bool)>> waiting = std::exchange(pendingSeeks, {});
            for (const auto& completion : waiting) completion(finished);
        }
        // What a time observer hears while playing at `at`.
        void tick(double at)
        {
            time = at;
            const auto current = observers;
            for (const auto& [token, callback] : current) callback(at);
        }
        void playToEnd()
        {
            rate = 0;
            const auto current = endObservers;
            for (const auto& [token, callback] : current) callback();
        }
    };

    explicit FakePreviewPlayer(std::shared_ptr<Record> record)
        : record_(std::move(record))
    {
    }

    void open(const QString& path) override { record_->opened.append(path); }
    void replaceCurrentItem(media::Composition playable, std::optional<RecordingCanvasComposition> canvas) override
    {
        record_->finishSeeks(false);
        ++record_->replaced;
        record_->playable = std::move(playable);
        record_->canvas = std::move(canvas);
        record_->forwardEnd.reset();
        record_->time = 0;
    }
    bool hasCurrentItem() const override { return !record_->opened.isEmpty() || record_->replaced > 0; }
    void setForwardPlaybackEndTime(double seconds) override { record_->forwardEnd = seconds; }
    void seek(double seconds, std::function<void(bool)> completion) override
    {
        record_->finishSeeks(false);
        record_->seeks.push_back(seconds);
        record_->time = seconds;
        if (completion) record_->pendingSeeks.push_back(std::move(completion));
    }
    void play() override
    {
        ++record_->plays;
        record_->rate = 1;
    }
    void pause() override { record_->rate = 0; }
    double rate() const override { return record_->rate; }
    double currentTime() const override { return record_->time; }
    int addPeriodicTimeObserver(double, std::function<void(double)> callback) override
    {
        record_->observers[record_->nextToken] = std::move(callback);
        return record_->nextToken++;
    }
    void removeTimeObserver(int token) override { record_->observers.erase(token); }
    int addEndObserver(std::function<void()> callback) override
    {
        record_->endObservers[record_->nextToken] = std::move(callback);
        return record_->nextToken++;
    }
    void removeEndObserver(int token) override { record_->endObservers.erase(token); }

private:
    std::shared_ptr<Record> record_;
};

} // namespace vesk::test
