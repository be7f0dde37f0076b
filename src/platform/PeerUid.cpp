/*
 * Asks the kernel for the peer credentials of a socket and gives the user id only when the whole
 * structure came back.
 */
#include "platform/PeerUid.h"

#include <sys/socket.h>

namespace vesk {

std::optional<uid_t> peerUid(qintptr socketDescriptor)
{
    struct ucred credentials = {};
    socklen_t length = sizeof credentials;
    if (socketDescriptor < 0
        || ::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof credentials) {
        return std::nullopt;
    }
    return credentials.uid;
}

} // namespace vesk
