#pragma once

#include "library/Json.h"
#include "sharing/CloudError.h"

#include <QByteArray>
#include <QUrl>

#include <exception>

namespace vesk::CloudJson {

// Reads an answer body as one record: keys as listed, other keys ignored, and a missing key, a null or a
// value of the wrong type refuses the whole answer as "invalid_response".
template<typename Read>
auto decode(const QByteArray& body, Read read)
{
    try {
        return read(Json::parse(body, QStringLiteral("The answer")));
    } catch (const CloudError&) {
        throw;
    } catch (const std::exception&) {
        throw CloudError::invalidResponse();
    }
}

// Text holding an absolute URL.
inline QUrl urlAt(const Json::Sorted& object, const char* key)
{
    const QUrl url(Json::stringAt(object, key), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) throw CloudError::invalidResponse();
    return url;
}

} // namespace vesk::CloudJson
