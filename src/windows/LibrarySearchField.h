#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace vesk {

class AppModel;

// The header's search field, bound to the model's search text: every keystroke writes it, and the clear
// button beside the text shows while there is any.
class LibrarySearchField : public QWidget {
    Q_OBJECT
public:
    explicit LibrarySearchField(AppModel& model, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return edit_; }
    QToolButton* clearButton() const { return clear_; }

    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The symbols take the secondary text colour of the current look.
    void paintSymbols();

    AppModel& model_;
    QLabel* glass_;
    QLineEdit* edit_;
    QToolButton* clear_;
};

} // namespace vesk
