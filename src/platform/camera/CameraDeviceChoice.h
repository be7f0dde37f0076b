#pragma once

#include <QString>

#include <vector>

namespace vesk {

// A camera the user can choose: a stable id, kept in the settings, and the name shown in the picker.
struct CameraDeviceChoice {
    QString id;
    QString name;

    // The cameras present now, in discovery order; empty without a camera. Never asks for access, never fails.
    static std::vector<CameraDeviceChoice> available();

    bool operator==(const CameraDeviceChoice&) const = default;
};

} // namespace vesk
