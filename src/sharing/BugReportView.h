#pragma once

#include <QList>
#include <QPair>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vesk {

class BugReportModel;

// The bug-report form: a description, an optional reply address, what else is sent, the last failure
// and the send button; after an accepted report, a thank-you screen with the report's reference. It keeps
// no state of its own, so it looks the same when its window is closed and opened again.
class BugReportView : public QWidget {
    Q_OBJECT
public:
    explicit BugReportView(BugReportModel& model, QWidget* parent = nullptr);

    QPlainTextEdit* descriptionEditor() const { return description_; }
    QLineEdit* emailField() const { return email_; }
    QLabel* counterLabel() const { return counter_; }
    QLabel* noticeLabel() const { return notice_; }
    QLabel* thanksLabel() const { return thanks_; }
    QPushButton* sendButton() const { return send_; }
    QPushButton* anotherButton() const { return another_; }
    QProgressBar* sendingIndicator() const { return indicator_; }
    QWidget* form() const { return form_; }
    QWidget* thankYou() const { return thankYou_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void update();
    void restyle();
    void send();

    BugReportModel& model_;
    QWidget* form_;
    QWidget* thankYou_;
    QLabel* thanks_;
    QPushButton* another_;
    QPlainTextEdit* description_;
    QLabel* counter_;
    QLineEdit* email_;
    QLabel* footer_;
    QLabel* notice_;
    QProgressBar* indicator_;
    QPushButton* send_;
    // Labels drawn in the accent colour, with the size of their symbol (0 for text).
    QList<QPair<QLabel*, int>> accented_;
};

} // namespace vesk
