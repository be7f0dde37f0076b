#pragma once

#include "EditorFixtures.h"
#include "editor/tools/ComparisonSnapshot.h"

namespace vesk::testing {

// A white capture with a red overlay over its top-left quarter; `visible` false moves it off the image.
inline ComparisonSnapshot comparisonSnapshot(int width, int height, bool visible = true)
{
    Annotation overlay = mark(EditTool::image, QPointF(0, 0), QPointF(width / 2.0, height / 2.0));
    overlay.overlay = OverlayAsset{QUuid::createUuid(), pngBytes(solidImage(8, 8, Qt::red)), 8, 8};
    if (!visible) overlay.start = overlay.end = QPointF(-10, -10);
    return ComparisonSnapshot{QUuid::createUuid(), solidImage(width, height), {overlay}, overlay.id,
                              CapturePresentation{QStringLiteral("None"), 0, 0, false, std::nullopt}};
}

} // namespace vesk::testing
