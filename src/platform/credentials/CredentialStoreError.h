#pragma once

#include "platform/PlatformError.h"

namespace vesk {

// A failed keyring call. The status numbers are the codes errors report to callers.
class CredentialStoreError : public PlatformError {
public:
    enum Status : int {
        Unusable = 0,        // the stored secret is not what was saved
        Cancelled = -128,    // the user dismissed the unlock prompt
        Unavailable = -25291, // no keyring service on this desktop
        Locked = -25308,     // the keyring stays locked
        Failed = -2070,      // anything else
    };

    CredentialStoreError(int status, const QString& sentence)
        : PlatformError(sentence)
        , status_(status)
    {
    }

    int status() const { return status_; }

private:
    int status_;
};

} // namespace vesk
