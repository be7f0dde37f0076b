#pragma once

#include "editor/tools/ComparisonFrames.h"
#include "editor/tools/ComparisonOptions.h"
#include "editor/tools/ComparisonSnapshot.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <optional>

namespace vesk {

// The state of the before/after GIF sheet: the frames rendered once from the snapshot, the output choices,
// and the running render and export, both off the main thread. Main thread only; every assignment of a
// published field emits `changed`.
class ComparisonExportModel : public QObject {
    Q_OBJECT
public:
    explicit ComparisonExportModel(ComparisonSnapshot snapshot, QObject* parent = nullptr);
    // Cancels a render or an export still running; their results are dropped.
    ~ComparisonExportModel() override;

    const std::optional<ComparisonFrames>& frames() const { return m_frames; }
    const ComparisonOptions& options() const { return m_options; }
    void setOptions(const ComparisonOptions& options);
    bool preparing() const { return m_preparing; }
    bool exporting() const { return m_exporting; }
    const std::optional<QString>& error() const { return m_error; }
    void setError(const std::optional<QString>& error);
    const ComparisonSnapshot& snapshot() const { return m_snapshot; }

    // Renders the frames, unless they exist or a render runs; a failure lands in `error`.
    QCoro::Task<> prepare();
    // Asks for a GIF file in the save panel, then encodes and writes it atomically. The written path; none
    // when there is nothing to export, an export runs or the user cancelled the panel. Throws the failure,
    // and CancellationError after `cancelExport`. (`export` itself is a reserved word.)
    QCoro::Task<std::optional<QString>> exportGIF(QString title);
    // Stops the running export before it writes anything that is not written yet.
    void cancelExport();

    // "<w> × <h> px · 2 frames · Loops continuously · Transparent areas become white." at the chosen size;
    // empty without frames.
    QString sizeLabel() const;
    // The delay as the locale writes it, then " s".
    QString delayText() const;
    // Whether the playing preview shows the after frame this long after it started.
    static bool previewShowsAfter(double elapsedSeconds, const ComparisonOptions& options);

Q_SIGNALS:
    void changed();

private:
    void setFrames(const std::optional<ComparisonFrames>& frames);
    void setPreparing(bool preparing);
    void setExporting(bool exporting);

    std::optional<ComparisonFrames> m_frames;
    ComparisonOptions m_options;
    bool m_preparing = false;
    bool m_exporting = false;
    std::optional<QString> m_error;
    const ComparisonSnapshot m_snapshot;
    std::shared_ptr<std::atomic<bool>> m_renderCancel;
    std::shared_ptr<std::atomic<bool>> m_exportCancel;
};

} // namespace vesk
