#include "library/AppModel.h"

#include "platform/Platform.h"
#include "platform/ScreenAccess.h"
#include "platform/UserDefaults.h"

#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace vesk {

namespace {

// The read styles of the settings.
class SettingsReader {
public:
    explicit SettingsReader(const UserDefaults& defaults) : defaults_(defaults) {}

    // The defaults' integer reading; absent reads 0.
    int integer(const QString& key) const
    {
        return int(std::clamp<qint64>(defaults_.integer(key), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }

    // The defaults' Boolean reading; absent reads false.
    bool flag(const QString& key) const { return defaults_.boolean(key); }

    // Typed: the stored value only when it is exactly of the property's type.
    bool typedBool(const QString& key, bool fallback) const
    {
        const auto value = defaults_.object(key);
        return value && value->is_boolean() ? value->get<bool>() : fallback;
    }

    int typedInt(const QString& key, int fallback) const
    {
        const auto value = defaults_.object(key);
        if (!value || !value->is_number()) return fallback;
        if (value->is_number_integer() && !value->is_number_unsigned()) {
            const auto number = value->get<qint64>();
            return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max() ? int(number) : fallback;
        }
        const double number = value->get<double>();
        const bool whole = std::isfinite(number) && std::trunc(number) == number
            && number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
        return whole ? int(number) : fallback;
    }

    double typedDouble(const QString& key, double fallback) const
    {
        const auto value = defaults_.object(key);
        return value && value->is_number() ? value->get<double>() : fallback;
    }

    QString text(const QString& key, const QString& fallback) const
    {
        return defaults_.string(key).value_or(fallback);
    }

    CameraOverlayOptions cameraOptions(const QString& key) const
    {
        const auto bytes = defaults_.data(key);
        if (!bytes) return {};
        try {
            return CameraOverlayOptions::fromJson(*bytes);
        } catch (const std::exception&) {
            return {};
        }
    }

private:
    const UserDefaults& defaults_;
};

} // namespace

AppModel::AppModel(const std::optional<QString>& directory, UserDefaults& defaults)
    : defaults_(defaults)
    , library_(directory.value_or(defaultLibraryFolder()))
{
    readSettings();
    screenAccess_ = Platform::screenAccess().preflight();
}

AppModel::~AppModel() = default;

AppModel& AppModel::shared()
{
    static AppModel* instance = new AppModel(std::nullopt, UserDefaults::standard());
    return *instance;
}

QString AppModel::defaultLibraryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Vesk/Library");
}

void AppModel::readSettings()
{
    const SettingsReader read(defaults_);
    captureDelay_ = read.integer(QStringLiteral("captureDelay"));
    includeCursor_ = read.flag(QStringLiteral("includeCursor"));
    systemAudio_ = read.typedBool(QStringLiteral("systemAudio"), true);
    microphone_ = read.flag(QStringLiteral("microphone"));
    cleanDesktop_ = read.flag(QStringLiteral("cleanDesktop"));
    showMenuBar_ = read.typedBool(QStringLiteral("showMenuBar"), true);
    captureBackground_ = read.text(QStringLiteral("captureBackground"), QStringLiteral("Midnight"));
    captureBackgroundName_ = read.text(QStringLiteral("captureBackgroundName"), QStringLiteral("Custom image"));
    windowBackground_ = read.text(QStringLiteral("windowBackground"), QStringLiteral("None"));
    windowPadding_ = read.typedDouble(QStringLiteral("windowPadding"), 64);
    windowRadius_ = read.typedDouble(QStringLiteral("windowRadius"), 12);
    windowShadow_ = read.typedBool(QStringLiteral("windowShadow"), true);
    hideNotificationBanners_ = read.typedBool(QStringLiteral("hideNotificationBanners"), true);
    recordingFPS_ = read.typedInt(QStringLiteral("recordingFPS"), 30);
    showRecordingClicks_ = read.typedBool(QStringLiteral("showRecordingClicks"), true);
    editableRecordingCursor_ = read.flag(QStringLiteral("editableRecordingCursor"));
    cameraEnabled_ = read.flag(QStringLiteral("cameraEnabled"));
    cameraDeviceID_ = read.text(QStringLiteral("cameraDeviceID"), QString());
    cameraOptions_ = read.cameraOptions(QStringLiteral("cameraOptions"));
    autoCopy_ = read.typedBool(QStringLiteral("autoCopy"), true);
    openEditor_ = read.typedBool(QStringLiteral("openEditor"), true);
    showRecordingQuickAccess_ = read.typedBool(QStringLiteral("showRecordingQuickAccess"), true);
    quickAccessCorner_ = quickAccessCornerFromText(read.text(QStringLiteral("quickAccessCorner"), QString()))
                             .value_or(QuickAccessCorner::bottomRight);
    quickAccessDisplay_ = read.text(QStringLiteral("quickAccessDisplay"), QStringLiteral("pointer"));
    const QString format = read.text(QStringLiteral("exportFormat"), QString());
    exportFormat_ = format == QLatin1String("jpeg") ? ImageExportFormat::jpeg : ImageExportFormat::png;
    exportScale_ = imageExportScaleFromText(read.text(QStringLiteral("exportScale"), QString())).value_or(ImageExportScale::full);
    jpegQuality_ = std::clamp(read.typedDouble(QStringLiteral("jpegQuality"), 0.9), 0.1, 1.0);
    showCaptureMagnifier_ = read.typedBool(QStringLiteral("showCaptureMagnifier"), true);
}

void AppModel::saveSettings()
{
    UserDefaults::Batch batch;
    batch.setInteger(QStringLiteral("captureDelay"), captureDelay_);
    batch.setBool(QStringLiteral("includeCursor"), includeCursor_);
    batch.setBool(QStringLiteral("systemAudio"), systemAudio_);
    batch.setBool(QStringLiteral("microphone"), microphone_);
    batch.setBool(QStringLiteral("cleanDesktop"), cleanDesktop_);
    batch.setBool(QStringLiteral("showMenuBar"), showMenuBar_);
    batch.setString(QStringLiteral("captureBackground"), captureBackground_);
    batch.setString(QStringLiteral("captureBackgroundName"), captureBackgroundName_);
    batch.setString(QStringLiteral("windowBackground"), windowBackground_);
    batch.setDouble(QStringLiteral("windowPadding"), windowPadding_);
    batch.setDouble(QStringLiteral("windowRadius"), windowRadius_);
    batch.setBool(QStringLiteral("windowShadow"), windowShadow_);
    batch.setBool(QStringLiteral("hideNotificationBanners"), hideNotificationBanners_);
    batch.setInteger(QStringLiteral("recordingFPS"), recordingFPS_);
    batch.setBool(QStringLiteral("showRecordingClicks"), showRecordingClicks_);
    batch.setBool(QStringLiteral("editableRecordingCursor"), editableRecordingCursor_);
    batch.setBool(QStringLiteral("cameraEnabled"), cameraEnabled_);
    batch.setString(QStringLiteral("cameraDeviceID"), cameraDeviceID_);
    try {
        batch.setData(QStringLiteral("cameraOptions"), cameraOptions_.toJson());
    } catch (const std::exception&) {
        // A size that is not a finite number cannot be written; the stored camera options stay.
    }
    batch.setBool(QStringLiteral("autoCopy"), autoCopy_);
    batch.setBool(QStringLiteral("openEditor"), openEditor_);
    batch.setBool(QStringLiteral("showRecordingQuickAccess"), showRecordingQuickAccess_);
    batch.setString(QStringLiteral("quickAccessCorner"), toText(quickAccessCorner_));
    batch.setString(QStringLiteral("quickAccessDisplay"), quickAccessDisplay_);
    batch.setString(QStringLiteral("exportFormat"), toText(exportFormat_));
    batch.setString(QStringLiteral("exportScale"), toText(exportScale_));
    batch.setDouble(QStringLiteral("jpegQuality"), jpegQuality_);
    batch.setBool(QStringLiteral("showCaptureMagnifier"), showCaptureMagnifier_);
    try {
        defaults_.write(batch);
    } catch (const std::exception& error) {
        qWarning("Vesk could not save its settings: %s", error.what());
    }
}

ImageExportOptions AppModel::exportOptions() const
{
    return {exportFormat_, exportScale_, jpegQuality_};
}

} // namespace vesk
