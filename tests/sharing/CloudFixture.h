#pragma once

#include "sharing/CloudAPI.h"
#include "sharing/CloudError.h"
#include "support/AwaitTask.h"
#include "support/FakeCloudService.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

namespace vesk::test {

// A client and the fake service it trusts, both on 127.0.0.1.
class CloudFixture : public ::testing::Test {
protected:
    static NetworkSessionConfiguration trusting()
    {
        NetworkSessionConfiguration configuration;
        configuration.caCertificates = {TestCertificate::shared().certificate};
        return configuration;
    }

    // The code of the CloudError the task throws; empty when it succeeds. Other errors fail the test.
    template<typename T>
    QString failureOf(QCoro::Task<T> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const CloudError& error) {
            return error.code();
        }
        return {};
    }

    // A page answer holding these capture records.
    static QByteArray page(const QList<QByteArray>& captures, const QByteArray& rest = {})
    {
        QByteArray body = "{\"captures\":[";
        for (qsizetype i = 0; i < captures.size(); ++i) body += (i ? "," : "") + captures[i];
        return body + "]" + rest + "}";
    }

    QList<QByteArray> captures(int count) const
    {
        QList<QByteArray> made;
        for (int i = 0; i < count; ++i) made.append(service.captureJson(FakeCloudService::captureID(i + 1)));
        return made;
    }

    const QString key = QStringLiteral("key-0123");
    FakeCloudService service;
    CloudAPI api{service.origin(), trusting()};
};

} // namespace vesk::test
