#pragma once

#include "library/Json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace vesk {

// One capture of the library: a screenshot or a recording. Records are values; the index "library.json"
// is the JSON array of all of them, newest first.
struct CaptureItem {
    QUuid id;
    QString title;
    QString filename;
    double created = 0; // seconds since 2001-01-01 00:00:00 UTC
    int width = 0;
    int height = 0;
    bool favorite = false;
    QString recognizedText;
    bool isVideo = false;
    std::optional<int> imageRevision;

    bool operator==(const CaptureItem&) const = default;

    QString idText() const;

    Json::Sorted toJson() const;
    // Strict: every key but "imageRevision" must be present with exactly its JSON type; other keys are ignored.
    // A title longer than 4,096 bytes in UTF-8 is cut to the whole characters that fit.
    static CaptureItem fromJson(const Json::Sorted& object);

    // The index bytes: a compact JSON array with sorted keys; written into `buffer`'s memory when it has room.
    static QByteArray encodeIndex(const QList<CaptureItem>& items, QByteArray buffer = {});
    static QList<CaptureItem> decodeIndex(const QByteArray& bytes);
};

} // namespace vesk
