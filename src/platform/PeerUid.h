#pragma once

#include <QtGlobal>

#include <optional>
#include <sys/types.h>

namespace vesk {

// The user id of the process at the other end of a connected local socket; none when the kernel cannot say.
std::optional<uid_t> peerUid(qintptr socketDescriptor);

} // namespace vesk
