#pragma once

#include "library/CapturePresentation.h"
#include "styles/SavedCaptureStyle.h"

#include <QUuid>

#include <optional>

namespace vesk {

// What the name sheet answers: a rename of `style`, or a save of `presentation` as a new style. Each request
// has its own id, so every opening of the sheet is a new one.
struct StyleNameRequest {
    QUuid id = QUuid::createUuid();
    std::optional<SavedCaptureStyle> style;
    std::optional<CapturePresentation> presentation;

    bool isRename() const { return style.has_value(); }
};

} // namespace vesk
