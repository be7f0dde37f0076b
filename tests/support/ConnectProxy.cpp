#include "support/ConnectProxy.h"

#include <QTcpSocket>

#include <memory>
#include <stdexcept>

namespace vesk::test {

ConnectProxy::ConnectProxy()
{
    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, &ConnectProxy::accept);
    if (!server_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("The test proxy could not listen on 127.0.0.1.");
}

QByteArray ConnectProxy::url(const QByteArray& userInformation) const
{
    return "http://" + (userInformation.isEmpty() ? QByteArray() : userInformation + '@') + "127.0.0.1:" + QByteArray::number(server_.serverPort());
}

ScopedEnvironment::Values ConnectProxy::systemSetting(const QByteArray& userInformation) const
{
    const QByteArray proxy = url(userInformation);
    return {{"https_proxy", proxy}, {"http_proxy", proxy}, {"HTTPS_PROXY", std::nullopt}, {"HTTP_PROXY", std::nullopt},
            {"all_proxy", std::nullopt}, {"ALL_PROXY", std::nullopt}, {"no_proxy", std::nullopt}, {"NO_PROXY", std::nullopt}};
}

void ConnectProxy::accept()
{
    while (QTcpSocket* client = server_.nextPendingConnection()) {
        auto read = std::make_shared<QByteArray>();
        connect(client, &QTcpSocket::readyRead, this, [this, client, read] {
            *read += client->readAll();
            const qsizetype end = read->indexOf("\r\n\r\n");
            if (end < 0) return;
            QObject::disconnect(client, &QTcpSocket::readyRead, this, nullptr);
            heads_.append(read->left(end + 4));
            serve(client, read->left(end), read->mid(end + 4));
        });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }
}

void ConnectProxy::serve(QTcpSocket* client, const QByteArray& head, const QByteArray& rest)
{
    const QList<QByteArray> line = head.left(head.indexOf('\r')).split(' ');
    const QByteArray target = line.value(1);
    const quint16 port = target.mid(target.lastIndexOf(':') + 1).toUShort();
    if (answer_ || line.value(0) != "CONNECT" || port == 0) {
        client->write(answer_.value_or("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n"));
        client->disconnectFromHost();
        return;
    }
    auto* upstream = new QTcpSocket(client);
    connect(upstream, &QTcpSocket::connected, client, [client, upstream, rest] {
        client->write("HTTP/1.1 200 Connection established\r\n\r\n");
        upstream->write(rest + client->readAll());
        connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] { upstream->write(client->readAll()); });
        connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
    });
    // A close on one side is passed on as it came: the proxy adds nothing, and takes nothing away.
    connect(upstream, &QTcpSocket::disconnected, client, [client, upstream] {
        client->write(upstream->readAll());
        client->disconnectFromHost();
    });
    connect(upstream, &QTcpSocket::errorOccurred, client, [client, upstream] {
        if (upstream->state() != QAbstractSocket::UnconnectedState) return;
        client->write(upstream->readAll());
        client->disconnectFromHost();
    });
    connect(client, &QTcpSocket::disconnected, upstream, [upstream] { upstream->disconnectFromHost(); });
    upstream->connectToHost(QHostAddress::LocalHost, port);
}

} // namespace vesk::test
