/*
 * Runs the two long jobs of the GIF sheet, rendering and exporting, as coroutines that start
 * background work and resume to publish the outcome. An export needs the frames that a finished
 * prepare has stored. Each job shares an atomic flag with its worker; setting it asks the worker
 * to stop, and the model forgets it once the job ends. A render failure is stored in the error
 * field, whereas an export failure is thrown to the caller.
 */
#include "editor/tools/ComparisonExportModel.h"

#include "editor/tools/ComparisonGIF.h"
#include "editor/tools/ImageExporter.h"
#include "library/CancellationError.h"
#include "library/InBackground.h"
#include "library/ProposedFileName.h"
#include "platform/FilePanels.h"
#include "platform/Platform.h"

#include <QLocale>
#include <QPointer>

#include <cmath>
#include <exception>
#include <utility>

namespace vesk {

namespace {

void cancelWork(const std::shared_ptr<std::atomic<bool>>& token)
{
    // The token is null when no such job is running, which makes cancelling then a no-op.
    if (token) token->store(true);
}

} // namespace

ComparisonExportModel::ComparisonExportModel(ComparisonSnapshot snapshot, QObject* parent)
    : QObject(parent)
    , m_snapshot(std::move(snapshot))
{
}

ComparisonExportModel::~ComparisonExportModel()
{
    // The workers hold their own reference to the flag, so it outlives the model.
    cancelWork(m_renderCancel);
    cancelWork(m_exportCancel);
}

void ComparisonExportModel::setFrames(const std::optional<ComparisonFrames>& frames)
{
    m_frames = frames;
    Q_EMIT changed();
}

void ComparisonExportModel::setOptions(const ComparisonOptions& options)
{
    m_options = options;
    Q_EMIT changed();
}

void ComparisonExportModel::setPreparing(bool preparing)
{
    m_preparing = preparing;
    Q_EMIT changed();
}

void ComparisonExportModel::setExporting(bool exporting)
{
    m_exporting = exporting;
    Q_EMIT changed();
}

void ComparisonExportModel::setError(const std::optional<QString>& error)
{
    m_error = error;
    Q_EMIT changed();
}

QCoro::Task<> ComparisonExportModel::prepare()
{
    if (m_frames || m_preparing) co_return;
    setPreparing(true);
    setError(std::nullopt);

    const auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_renderCancel = cancel;
    // The worker gets a copy and never touches the model, which may be destroyed while the render
    // runs.
    const ComparisonSnapshot snapshot = m_snapshot;
    QCoro::Task<ComparisonFrames> rendering =
        inBackground([snapshot, cancel] { return snapshot.render([&cancel] { return cancel->load(); }); });
    // Tells after the wait whether the model still exists; no member may be used before that
    // check.
    const QPointer<ComparisonExportModel> self(this);
    std::optional<ComparisonFrames> frames;
    std::optional<QString> failure;
    try {
        frames = co_await std::move(rendering);
    } catch (const CancellationError&) {
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!self) co_return;
    m_renderCancel.reset();
    // The result is published before preparing is cleared, so a listener never sees an idle model
    // still waiting for its outcome.
    if (frames) setFrames(frames);
    else if (failure) setError(failure);
    setPreparing(false);
}

QCoro::Task<std::optional<QString>> ComparisonExportModel::exportGIF(QString title)
{
    if (!m_frames || m_exporting) co_return std::nullopt;
    FilePanels::SaveRequest request;
    request.title = QStringLiteral("Export before/after GIF");
    request.nameFieldValue = proposedFileStem(title) + QStringLiteral(" — before-after.gif");
    request.filterName = QStringLiteral("GIF image");
    request.allowedSuffixes = {QStringLiteral("gif")};
    // The panel comes before any state change, so dismissing it leaves the model and any earlier
    // error as they were.
    const std::optional<QString> path = Platform::filePanels().chooseSaveLocation(request);
    if (!path) co_return std::nullopt;

    setExporting(true);
    setError(std::nullopt);
    const auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_exportCancel = cancel;
    // Frames and options are copied here, so changing the options during the export does not
    // affect the file.
    const ComparisonFrames frames = *m_frames;
    const ComparisonOptions options = m_options;
    const QString target = *path;
    QCoro::Task<> exporting = inBackground([frames, options, target, cancel] {
        const auto cancelled = [&cancel] { return cancel->load(); };
        const QByteArray bytes = ComparisonGIF::encode(frames, options, cancelled);
        // A cancelled export never writes, however late the cancellation came.
        if (cancelled()) throw CancellationError();
        ImageExporter::writeFile(target, bytes);
    });
    const QPointer<ComparisonExportModel> self(this);
    std::exception_ptr failure;
    try {
        co_await std::move(exporting);
    } catch (...) {
        // Held rather than passed straight on, because the token and the exporting state must be
        // reset first, or the model would refuse every later export.
        failure = std::current_exception();
    }
    // With the model gone the caller gets a cancellation, whatever the worker's outcome was.
    if (!self) throw CancellationError();
    m_exportCancel.reset();
    setExporting(false);
    if (failure) std::rethrow_exception(failure);
    co_return target;
}

void ComparisonExportModel::cancelExport()
{
    cancelWork(m_exportCancel);
}

QString ComparisonExportModel::sizeLabel() const
{
    if (!m_frames) return {};
    const QSize size = m_options.dimensions(m_frames->before().size());
    return QStringLiteral("%1 × %2 px · 2 frames · Loops continuously · Transparent areas become white.").arg(size.width()).arg(size.height());
}

QString ComparisonExportModel::delayText() const
{
    return QLocale().toString(m_options.frameDelay()) + QStringLiteral(" s");
}

bool ComparisonExportModel::previewShowsAfter(double elapsedSeconds, const ComparisonOptions& options)
{
    // Negative and NaN times both fail the comparison and count as the start, which shows the
    // before frame.
    const double elapsed = elapsedSeconds > 0 ? elapsedSeconds : 0;
    // Odd periods show the after frame: with a delay of 0.5 s, 0.7 s lies in period 1 (after) and
    // 1.2 s in period 2 (before).
    return std::fmod(std::floor(elapsed / options.frameDelay()), 2) == 1;
}

} // namespace vesk
