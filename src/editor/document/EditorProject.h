#pragma once

#include "editor/document/Annotation.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vesk {

// The editable state of one screenshot, saved as "<UUID>.vesk" beside the capture: the unmarked base image,
// the marks and the framing.
struct EditorProject {
    static constexpr qint64 currentVersion = 1;

    qint64 version = currentVersion;
    QByteArray basePNG;
    QList<Annotation> annotations;
    QString background;
    double padding = 0;
    double radius = 0;
    std::optional<bool> shadow;
    std::optional<QByteArray> backgroundPNG;

    bool operator==(const EditorProject& other) const = default;

    // Compact JSON in member order, optional members left out; a non-finite number throws a VeskError
    // instead of being written as null.
    QByteArray encode() const;
    // Strict: any missing or mistyped member at any depth, an unknown tool or style name, or base64 that
    // does not decode throws a VeskError. The version is not checked here.
    static EditorProject decode(const QByteArray& bytes);
};

} // namespace vesk
