#pragma once

#include "styles/StyleNameRequest.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vesk {

// The sheet that names a style saved from the screenshot, or retitles one. It hands the trimmed name to
// `save`, shows that action's failure in place and stays open, and closes when the action succeeds. While
// the action runs nothing can be edited and the sheet cannot be dismissed.
class CaptureStyleNameSheet : public QDialog {
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<>(QString)>;

    CaptureStyleNameSheet(StyleNameRequest request, Save save, QWidget* parent = nullptr);

    const StyleNameRequest& request() const { return request_; }
    bool busy() const { return busy_; }
    const std::optional<QString>& error() const { return error_; }

    QLineEdit* nameField() const { return field_; }
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* errorLabel() const { return errorLabel_; }
    QProgressBar* spinner() const { return spinner_; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void submit();
    QCoro::Task<> run(QString name);

    const StyleNameRequest request_;
    const Save save_;
    bool busy_ = false;
    std::optional<QString> error_;

    QLineEdit* field_;
    QLabel* errorLabel_;
    QPushButton* cancel_;
    QProgressBar* spinner_;
    QPushButton* confirm_;
};

} // namespace vesk
