/*
 * Connects a bug-report model to a fake service over TLS and holds the steps that tests share. A
 * test fills the model, arranges an answer and then awaits send; arranging comes first, since the
 * answer must be ready when the request arrives.
 */
#pragma once

#include "library/Json.h"
#include "sharing/BugReportModel.h"
#include "support/AwaitTask.h"
#include "support/FakeCloudService.h"

#include <gtest/gtest.h>

namespace vesk::test {

// A bug-report model posting to the fake service, which trusts it.
class BugReportFixture : public ::testing::Test {
protected:
    static NetworkSessionConfiguration trustingService()
    {
        NetworkSessionConfiguration configuration;
        configuration.caCertificates = {TestCertificate::shared().certificate};
        return configuration;
    }

    static QString sentID(const FakeCloudService::Request& request)
    {
        return Json::stringAt(Json::parse(request.body, QStringLiteral("The report")), "id");
    }

    // Accepts the next report by echoing its id, as the service does.
    void acceptNextReport()
    {
        // Single-shot, so each report to be accepted needs its own call. The answer is built on
        // arrival because the id is not known earlier.
        QObject::connect(
            &service, &FakeCloudService::requestReceived, &service,
            [this](const FakeCloudService::Request& request) {
                service.answerJson("POST", path, QStringLiteral(R"({"id":"%1"})").arg(sentID(request)).toUtf8(), 201, 1);
            },
            Qt::SingleShotConnection);
    }

    void fill(const QString& message, const QString& email = {})
    {
        model.setMessage(message);
        model.setEmail(email);
    }

    const QString path = QStringLiteral("/v1/bug-reports");
    // Declared before the model, whose initializer reads the service's origin and the path.
    FakeCloudService service;
    BugReportModel model{QUrl(service.origin().toString() + path), trustingService()};
};

} // namespace vesk::test
