#pragma once

#include "editor/document/Annotation.h"

#include <QImage>
#include <QList>

namespace vesk {

// What text detection analyses: the base image with these marks drawn over it.
struct HighlightSource {
    QImage base;
    QList<Annotation> annotations;
};

} // namespace vesk
