#pragma once

#include "library/Json.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace vesk {

// A named, reusable backdrop look: background, padding, corner radius, shadow and, for "Custom image", the
// name of its picture file in the styles folder.
struct SavedCaptureStyle {
    QUuid id;
    QString name;
    QString background;
    double padding = 0;
    double radius = 0;
    bool shadow = false;
    // Present exactly when the background is "Custom image".
    std::optional<QUuid> imageID;

    static constexpr qsizetype longestName = 60;

    bool operator==(const SavedCaptureStyle&) const = default;

    // Throws VeskError invalidSentence() unless the name, background, sizes and picture fit the rules.
    void validate() const;

    // The name without white space and line breaks at both ends (tabs are kept).
    static QString trimmed(const QString& name);
    // Whether the name holds a control or format character (line breaks and joiners among them).
    static bool hasControlCharacter(const QString& name);
    // Equal when compared without letter case and diacritical marks.
    static bool sameName(const QString& a, const QString& b);

    // Keys "id", "name", "background", "padding", "radius", "shadow" and "imageID" when present. Identifiers
    // are read as UUIDs, never used as raw text.
    Json::Sorted toJson() const;
    static SavedCaptureStyle fromJson(const Json::Sorted& object);

    // The picture file's name: the UUID's upper-case text and ".png".
    static QString pictureFileName(const QUuid& imageID);

    static QString invalidSentence();
};

} // namespace vesk
