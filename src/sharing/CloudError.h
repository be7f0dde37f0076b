#pragma once

#include "library/VeskError.h"

#include <QString>

namespace vesk {

// The error of cloud sharing: a machine-readable code and the one sentence shown to the user.
class CloudError : public VeskError {
public:
    CloudError(const QString& code, const QString& message);

    QString code() const { return code_; }
    QString message() const { return sentence(); }

    static CloudError invalidEndpoint();
    static CloudError invalidResponse();
    // The same for a bug report, which has no shared captures to refresh.
    static CloudError invalidReportResponse();
    static CloudError fileLimit();
    static CloudError invalidKey();
    // A failed answer without a readable error body.
    static CloudError httpStatus(int status);

private:
    QString code_;
};

} // namespace vesk
