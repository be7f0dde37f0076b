#pragma once

#include <QByteArray>

class QTcpSocket;

namespace vesk::test {

// The tunnel a test proxy opens for a client: to the port on 127.0.0.1, whatever host the client named.
class ProxyTunnel {
public:
    // Connects to the port; once connected, writes `opened` to the client and `rest` (what the client sent
    // after its request) upstream and then carries bytes both ways; if the connection fails, writes `refused`
    // to the client and closes. A close on one side is passed on as it came: the proxy adds nothing and takes
    // nothing away.
    static void open(QTcpSocket* client, quint16 port, const QByteArray& opened, const QByteArray& refused, const QByteArray& rest);
};

} // namespace vesk::test
