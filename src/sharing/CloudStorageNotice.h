#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;

namespace vesk {

// The storage warning under the account's usage: a warning once 90 % of the quota is used, and always
// the sentence on what the limit means.
class CloudStorageNotice : public QWidget {
    Q_OBJECT
public:
    explicit CloudStorageNotice(QWidget* parent = nullptr);

    void setUsage(std::int64_t usedBytes, std::int64_t quotaBytes);

    // Whether the usage has reached 90 % of the quota.
    static bool warns(std::int64_t usedBytes, std::int64_t quotaBytes);

    // The warning's title; hidden when there is no warning.
    QLabel* warningTitle() const { return title_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintSymbol();

    QWidget* warning_;
    QLabel* symbol_;
    QLabel* title_;
};

} // namespace vesk
