/*
 * Holds the list, busy flag and load error that the windows show, and signals each real change of
 * them. Saving, renaming and removing wrap a repository call in a function and pass it to perform,
 * which claims the busy flag, awaits the change, fetches the new list and frees the flag. Failures
 * of those three reach the caller through the task, while load turns them into loadError.
 */
#include "styles/CaptureStyles.h"

#include "library/Files.h"
#include "library/VeskError.h"
#include "styles/CaptureStyleRepository.h"

#include <QStandardPaths>

namespace vesk {

CaptureStyles::CaptureStyles(std::shared_ptr<CaptureStyleRepository> repository, QObject* parent)
    : QObject(parent)
    , repository_(std::move(repository))
{
}

CaptureStyles::~CaptureStyles() = default;

CaptureStyles& CaptureStyles::shared()
{
    // Built on the first call and shared from then on.
    static CaptureStyles instance(std::make_shared<CaptureStyleRepository>(
        Files::join(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), QStringLiteral("Vesk/Styles"))));
    return instance;
}

void CaptureStyles::begin()
{
    if (busy_) throw VeskError(QStringLiteral("Wait for the current style operation to finish."));
    setBusy(true);
}

QCoro::Task<> CaptureStyles::load()
{
    // A failed load leaves loaded_ false, so a later call tries again.
    if (loaded_ || busy_) co_return;
    setBusy(true);
    try {
        QCoro::Task<QList<SavedCaptureStyle>> reading = repository_->list();
        QList<SavedCaptureStyle> styles = co_await std::move(reading);
        setStyles(std::move(styles));
        loaded_ = true;
        setLoadError(std::nullopt);
    } catch (const std::exception& error) {
        setLoadError(describe(error));
    }
    setBusy(false);
}

namespace {

// Drops the stored style so that a save fits the function type perform takes; exceptions still
// pass through.
QCoro::Task<> withoutResult(QCoro::Task<SavedCaptureStyle> saving)
{
    co_await std::move(saving);
}

} // namespace

QCoro::Task<> CaptureStyles::perform(std::function<QCoro::Task<>()> change, bool saving)
{
    // Stands outside the try block: a refused operation must not reach setBusy(false) and free the
    // flag that the running one holds.
    begin();
    std::exception_ptr failure;
    try {
        QCoro::Task<> changing = change();
        co_await std::move(changing);
        // The repository answers from memory after its change.
        QCoro::Task<QList<SavedCaptureStyle>> reading = repository_->list();
        QList<SavedCaptureStyle> styles = co_await std::move(reading);
        setStyles(std::move(styles));
        if (saving) {
            loaded_ = true;
            setLoadError(std::nullopt);
        }
    } catch (...) {
        // Kept until the flag is freed, so a failure cannot leave the model busy for good.
        failure = std::current_exception();
    }
    setBusy(false);
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> CaptureStyles::save(QString name, CapturePresentation presentation, std::optional<QUuid> replacing)
{
    // The captures are constant inside this lambda, so the repository receives copies.
    std::function<QCoro::Task<>()> change = [this, name = std::move(name), presentation = std::move(presentation), replacing] {
        return withoutResult(repository_->save(name, presentation, replacing));
    };
    return perform(std::move(change), true);
}

QCoro::Task<> CaptureStyles::rename(QUuid id, QString name)
{
    std::function<QCoro::Task<>()> change = [this, id, name = std::move(name)] { return repository_->rename(id, name); };
    return perform(std::move(change), false);
}

QCoro::Task<> CaptureStyles::remove(QUuid id)
{
    std::function<QCoro::Task<>()> change = [this, id] { return repository_->remove(id); };
    return perform(std::move(change), false);
}

void CaptureStyles::setStyles(QList<SavedCaptureStyle> styles)
{
    // An equal list raises no signal, which spares listeners a needless rebuild.
    if (styles == styles_) return;
    styles_ = std::move(styles);
    Q_EMIT stylesChanged();
}

void CaptureStyles::setBusy(bool busy)
{
    if (busy == busy_) return;
    busy_ = busy;
    Q_EMIT busyChanged();
}

void CaptureStyles::setLoadError(std::optional<QString> error)
{
    if (error == loadError_) return;
    loadError_ = std::move(error);
    Q_EMIT loadErrorChanged();
}

} // namespace vesk
