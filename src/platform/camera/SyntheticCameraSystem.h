#pragma once

#include "platform/camera/CameraSystem.h"

#include <QSize>

#include <optional>

namespace vesk {

// One made-up camera for demos and tests on machines without a webcam, chosen only through the environment:
// VESK_SYNTHETIC_CAMERA="1" gives 1280 × 720 at 30 frames per second, "WIDTHxHEIGHT@RATE" another size
// and rate. Its pictures change colour and carry a moving bar, stamped with the host-clock time each was due,
// as a driver stamps what its camera took.
class SyntheticCameraSystem : public CameraSystem {
public:
    struct Settings {
        QSize size{1280, 720};
        double frameRate = 30;
    };

    explicit SyntheticCameraSystem(Settings settings);
    // The settings the environment asks for; none when the variable is unset or empty.
    static std::optional<Settings> fromEnvironment();

    std::vector<CameraDeviceChoice> available() override;
    std::unique_ptr<CameraCapture> open(const QString& deviceID) override;

    static QString deviceID() { return QStringLiteral("synthetic"); }

private:
    Settings settings_;
};

} // namespace vesk
