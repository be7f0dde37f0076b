#pragma once

#include <QByteArray>
#include <QString>

namespace vesk {

// The body of one bug report. A retry of an unchanged report sends the same payload, so the service can
// tell it from a new one by its id.
struct BugReportPayload {
    QString id; // 64 lower-case hexadecimal digits
    QString message;
    QString email; // empty when the user gave none
    QString appVersion;
    QString systemVersion;

    // Compact JSON with the keys in the order above.
    QByteArray json() const;

    // A new random report id: the SHA-256 of a new UUID's upper-case text, in lower-case hexadecimal.
    static QString newID();
};

} // namespace vesk
