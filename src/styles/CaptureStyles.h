#pragma once

#include "library/CapturePresentation.h"
#include "styles/SavedCaptureStyle.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class CaptureStyleRepository;

// The saved styles as the editor windows show them, on the main thread. One style operation runs at a time:
// while one runs, `load()` does nothing and the others are refused. Every change goes to the repository and
// then takes a fresh copy of its list.
class CaptureStyles : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<vesk::SavedCaptureStyle> styles READ styles NOTIFY stylesChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(std::optional<QString> loadError READ loadError NOTIFY loadErrorChanged)
public:
    explicit CaptureStyles(std::shared_ptr<CaptureStyleRepository> repository, QObject* parent = nullptr);
    ~CaptureStyles() override;

    // The application's one model, over "Vesk/Styles" in the user's data folder.
    static CaptureStyles& shared();

    const QList<SavedCaptureStyle>& styles() const { return styles_; }
    bool busy() const { return busy_; }
    // The message of the last failed load, until a load or a save succeeds.
    const std::optional<QString>& loadError() const { return loadError_; }
    bool loaded() const { return loaded_; }
    // For applying a style and drawing previews, which bypass the one-operation rule.
    CaptureStyleRepository& repository() const { return *repository_; }

    // Reads the list the first time; afterwards, or while an operation runs, does nothing. Never throws.
    QCoro::Task<> load();
    QCoro::Task<> save(QString name, CapturePresentation presentation, std::optional<QUuid> replacing);
    QCoro::Task<> rename(QUuid id, QString name);
    QCoro::Task<> remove(QUuid id);

Q_SIGNALS:
    void stylesChanged();
    void busyChanged();
    void loadErrorChanged();

private:
    // Sets `busy`, or refuses when an operation already runs.
    void begin();
    void setStyles(QList<SavedCaptureStyle> styles);
    void setBusy(bool busy);
    void setLoadError(std::optional<QString> error);
    // Runs one change of the repository, then takes its fresh list; a save also counts as a successful load.
    QCoro::Task<> perform(std::function<QCoro::Task<>()> change, bool saving);

    std::shared_ptr<CaptureStyleRepository> repository_;
    QList<SavedCaptureStyle> styles_;
    bool busy_ = false;
    std::optional<QString> loadError_;
    bool loaded_ = false;
};

} // namespace vesk
