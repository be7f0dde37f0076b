#pragma once

#include "platform/network/NetworkSessionConfiguration.h"
#include "sharing/BugReportPayload.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

// The bug-report form's state and its one request. A report needs no sharing key and sends none; nothing
// of it is stored on disk. A failed report stays as typed, and sending it again unchanged sends the same
// payload with the same id. Lives on the main thread.
class BugReportModel : public QObject {
    Q_OBJECT
public:
    // A model that posts to the given address; the shared one posts to the built-in service.
    explicit BugReportModel(QUrl endpoint, NetworkSessionConfiguration configuration = {}, QObject* parent = nullptr);

    static BugReportModel& shared();

    QString message() const { return message_; }
    void setMessage(const QString& message);
    QString email() const { return email_; }
    void setEmail(const QString& email);
    bool sending() const { return sending_; }
    // The sentence of the last failure; empty when there is none.
    QString notice() const { return notice_; }
    // The short reference of the last accepted report; the form shows its thank-you screen while it is set.
    std::optional<QString> receipt() const { return receipt_; }
    void setReceipt(std::optional<QString> receipt);

    // Not sending, at least 10 characters once trimmed, at most 2000 UTF-16 units as typed, and an address
    // under 255 units.
    bool canSend() const;

    // "1.0.0 (1)": the application version and its build number.
    static QString version();
    static QString systemVersion();

    // Opens a new mail to support. Where no application takes the link, the address goes on the clipboard
    // and `notice` says so.
    void emailSupport();

    // Sends the report; every outcome ends in `notice` or `receipt`, never in an exception.
    QCoro::Task<> send();

    static constexpr int longestMessage = 2000;

Q_SIGNALS:
    void changed();

private:
    // Returns once the service has accepted the payload under its id; throws what refused it.
    QCoro::Task<> deliver(BugReportPayload payload);

    QUrl endpoint_;
    NetworkSessionConfiguration configuration_;
    QString message_;
    QString email_;
    bool sending_ = false;
    QString notice_;
    std::optional<QString> receipt_;
    std::optional<BugReportPayload> pending_;
};

} // namespace vesk
