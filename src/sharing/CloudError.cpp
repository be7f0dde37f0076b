/*
 * Pairs each cloud failure with a code for programs and an English sentence for the user. The
 * sentence goes to the VeskError base and only the code is kept here. The factories take no text
 * from an answer or from a rejected key, so neither can turn up in what the user reads.
 */
#include "sharing/CloudError.h"

namespace vesk {

CloudError::CloudError(const QString& code, const QString& message)
    : VeskError(message)
    , code_(code)
{
}

CloudError CloudError::invalidEndpoint()
{
    return CloudError(QStringLiteral("invalid_endpoint"), QStringLiteral("The Vesk Cloud address is invalid."));
}

CloudError CloudError::invalidResponse()
{
    return CloudError(QStringLiteral("invalid_response"),
                      QStringLiteral("Vesk Cloud returned an unexpected response. Try refreshing your shared captures."));
}

CloudError CloudError::invalidReportResponse()
{
    // Same code as invalidResponse(), so a comparison of codes cannot tell the two apart.
    return CloudError(QStringLiteral("invalid_response"), QStringLiteral("Vesk Cloud returned an unexpected response."));
}

CloudError CloudError::fileLimit()
{
    return CloudError(QStringLiteral("file_limit"),
                      QStringLiteral("Cloud sharing supports files up to 50MB. Export a smaller image or trim this recording first."));
}

CloudError CloudError::invalidKey()
{
    return CloudError(QStringLiteral("invalid_key"),
                      QStringLiteral("The Vesk Cloud key contains characters that are not allowed. Paste the key again."));
}

CloudError CloudError::httpStatus(int status)
{
    // The status shows only in the code: 503 gives "http_503".
    return CloudError(QStringLiteral("http_%1").arg(status),
                      QStringLiteral("Vesk Cloud could not complete this request. Your local capture is safe."));
}

} // namespace vesk
