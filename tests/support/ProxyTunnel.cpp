/*
 * Joins a client socket to a local port and copies bytes both ways until a side closes. open()
 * only sets up the signal handlers and starts connecting, so an event loop has to run for the
 * rest. The upstream socket is a child of the client and is deleted with it.
 */
#include "support/ProxyTunnel.h"

#include <QObject>
#include <QTcpSocket>

namespace vesk::test {

void ProxyTunnel::open(QTcpSocket* client, quint16 port, const QByteArray& opened, const QByteArray& refused, const QByteArray& rest)
{
    auto* upstream = new QTcpSocket(client);
    QObject::connect(upstream, &QTcpSocket::connected, client, [client, upstream, opened, rest] {
        client->write(opened);
        // Bytes the client sent while the connection was being made wait in its buffer; they go
        // out after `rest`, before the relay starts, which keeps their order.
        upstream->write(rest + client->readAll());
        QObject::connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] { upstream->write(client->readAll()); });
        QObject::connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
        QObject::connect(upstream, &QTcpSocket::disconnected, client, [client, upstream] {
            if (client->isOpen()) client->write(upstream->readAll());
            client->disconnectFromHost();
        });
    });
    QObject::connect(upstream, &QTcpSocket::errorOccurred, client, [client, upstream, refused] {
        if (upstream->state() != QAbstractSocket::UnconnectedState) return;
        if (client->isOpen()) client->write(upstream->property("vesk.opened").toBool() ? upstream->readAll() : refused);
        client->disconnectFromHost();
    });
    QObject::connect(upstream, &QTcpSocket::connected, upstream, [upstream] { upstream->setProperty("vesk.opened", true); });
    QObject::connect(client, &QTcpSocket::disconnected, upstream, [upstream] { upstream->disconnectFromHost(); });
    upstream->connectToHost(QHostAddress::LocalHost, port);
}

} // namespace vesk::test
