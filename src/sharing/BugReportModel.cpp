#include "sharing/BugReportModel.h"

#include "library/Graphemes.h"
#include "library/Json.h"
#include "library/VeskError.h"
#include "platform/Clipboard.h"
#include "platform/Desktop.h"
#include "platform/Platform.h"
#include "platform/network/NetworkSession.h"
#include "sharing/CloudConfiguration.h"
#include "sharing/CloudError.h"
#include "sharing/CloudJson.h"
#include "sharing/ServiceText.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QNetworkRequest>
#include <QScopedPointer>
#include <QSysInfo>

#include <qcoro/qcoronetworkreply.h>

namespace vesk {
namespace {

// An answer this large is not one the service gives; it is cut off as soon as it gets there.
constexpr qsizetype largestReportAnswer = 8191;
constexpr int reportTimeout = 30000;

const QString retrySentence = QStringLiteral(" Your report is still here so you can retry.");

} // namespace

BugReportModel::BugReportModel(QUrl endpoint, NetworkSessionConfiguration configuration, QObject* parent)
    : QObject(parent)
    , endpoint_(std::move(endpoint))
    , configuration_(std::move(configuration))
{
}

BugReportModel& BugReportModel::shared()
{
    static auto* instance = new BugReportModel(CloudConfiguration::bugReportURL());
    return *instance;
}

void BugReportModel::setMessage(const QString& message)
{
    if (message_ == message) return;
    message_ = message;
    Q_EMIT changed();
}

void BugReportModel::setEmail(const QString& email)
{
    if (email_ == email) return;
    email_ = email;
    Q_EMIT changed();
}

void BugReportModel::setReceipt(std::optional<QString> receipt)
{
    if (receipt_ == receipt) return;
    receipt_ = std::move(receipt);
    Q_EMIT changed();
}

bool BugReportModel::canSend() const
{
    return !sending_ && message_.size() <= longestMessage && email_.size() < 255 && Graphemes::count(message_.trimmed()) >= 10;
}

QString BugReportModel::version()
{
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty()) version = QStringLiteral("1.0.0");
    // Builds carry no build number of their own.
    return version + QStringLiteral(" (1)");
}

QString BugReportModel::systemVersion()
{
    return QSysInfo::prettyProductName();
}

void BugReportModel::emailSupport()
{
    const QString address = CloudConfiguration::supportAddress();
    if (Platform::desktop().openUrl(QUrl(QStringLiteral("mailto:%1?subject=%5BVesk%5D%20Bug%20report").arg(address)))) return;
    Platform::clipboard().setText(address);
    notice_ = QStringLiteral("No email app could open the link. %1 is copied to the clipboard.").arg(address);
    Q_EMIT changed();
}

QCoro::Task<> BugReportModel::send()
{
    if (!canSend()) co_return;
    sending_ = true;
    notice_.clear();
    Q_EMIT changed();

    const QString message = message_.trimmed();
    const QString email = email_.trimmed();
    if (!pending_ || pending_->message != message || pending_->email != email) {
        pending_ = BugReportPayload{BugReportPayload::newID(), message, email, version(), systemVersion()};
    }
    const BugReportPayload payload = *pending_;
    try {
        QCoro::Task<> delivering = deliver(payload);
        co_await std::move(delivering);
        receipt_ = payload.id.left(12).toUpper();
        pending_.reset();
        message_.clear();
    } catch (const std::exception& error) {
        notice_ = describe(error) + retrySentence;
    }
    sending_ = false;
    Q_EMIT changed();
}

QCoro::Task<> BugReportModel::deliver(BugReportPayload payload)
{
    QNetworkRequest request(endpoint_);
    request.setTransferTimeout(reportTimeout);
    request.setRawHeader("Content-Type", "application/json");

    // A session of its own for every attempt: nothing of one attempt is kept for the next. Deleted on a later
    // turn of the event loop: this coroutine may end inside one of the reply's signals (an answer cut off
    // aborts the reply from its readyRead), and the session would take the reply with it there. The body
    // goes with the session, after the reply.
    const QScopedPointer<NetworkSession, QScopedPointerDeleteLater> session(new NetworkSession(configuration_));
    auto* source = new QBuffer(session.data());
    source->setData(payload.json());
    source->open(QIODevice::ReadOnly);
    NetworkSession::Reply reply = session->send(request, "POST", source);
    QNetworkReply* running = reply.get();
    QByteArray answer;
    bool tooLarge = false;
    connect(running, &QNetworkReply::readyRead, running, [&] {
        answer += running->readAll();
        if (answer.size() > largestReportAnswer) {
            tooLarge = true;
            running->abort();
        }
    });
    co_await running;

    if (tooLarge) throw CloudError::invalidReportResponse();
    if (NetworkSession::failedInTransport(*running)) throw NetworkSession::failure(*running);
    answer += running->readAll();
    const QVariant status = running->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || answer.size() > largestReportAnswer) throw CloudError::invalidReportResponse();
    if (status.toInt() == 201) {
        // A receipt without the report's id is as unexpected as one with another id; the sharing sentence about
        // refreshing shared captures means nothing here.
        QString id;
        try {
            id = CloudJson::decode(answer, [](const Json::Sorted& json) { return Json::stringAt(json, "id"); });
        } catch (const CloudError&) {
            throw CloudError::invalidReportResponse();
        }
        if (id != payload.id) throw CloudError::invalidReportResponse();
        co_return;
    }
    QString sentence;
    try {
        sentence = CloudJson::decode(answer, [](const Json::Sorted& json) {
            return ServiceText::readable(Json::stringAt(json, "message"));
        });
    } catch (const CloudError&) {
        sentence = QStringLiteral("Could not send your report. Please try again or email %1.").arg(CloudConfiguration::supportAddress());
    }
    throw CloudError(QStringLiteral("report_failed"), sentence);
}

} // namespace vesk
