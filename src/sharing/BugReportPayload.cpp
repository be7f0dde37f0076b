/*
 * Builds the JSON body of a bug report and makes the id that goes with it.
 */
#include "sharing/BugReportPayload.h"

#include "library/Json.h"

#include <QCryptographicHash>
#include <QUuid>

namespace vesk {

QByteArray BugReportPayload::json() const
{
    // The ordered object keeps keys as inserted, so the order of these assignments is the order
    // sent.
    Json::Ordered body = Json::Ordered::object();
    body["id"] = Json::text(id);
    body["message"] = Json::text(message);
    body["email"] = Json::text(email);
    body["appVersion"] = Json::text(appVersion);
    body["systemVersion"] = Json::text(systemVersion);
    return Json::encode(std::move(body));
}

QString BugReportPayload::newID()
{
    const QByteArray uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8();
    // The 32 bytes of the hash become 64 digits.
    return QString::fromLatin1(QCryptographicHash::hash(uuid, QCryptographicHash::Sha256).toHex());
}

} // namespace vesk
