#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QString>

#include <chrono>

namespace vesk {

// How a network session connects. Nothing here can turn certificate checks off: a test service is trusted by
// adding its own certificate to the system's authorities, never by ignoring errors.
struct NetworkSessionConfiguration {
    // Trusted in addition to the system's certificate authorities.
    QList<QSslCertificate> caCertificates;
    // Host names reached at these addresses instead of the resolver's (a test's stand-in for a name).
    QHash<QString, QHostAddress> hostAddresses;
    // Longest wait for more data of one request.
    std::chrono::milliseconds transferTimeout{45000};
    // Longest life of one request.
    std::chrono::milliseconds resourceTimeout{300000};
};

} // namespace vesk
