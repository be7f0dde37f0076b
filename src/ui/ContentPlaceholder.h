#pragma once

#include <QWidget>

class QLabel;

namespace vesk {

class PlainLabel;

// What a content area shows when it has nothing to show: a large symbol above a title and a one-line
// description, centred.
class ContentPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit ContentPlaceholder(QWidget* parent = nullptr);

    void setContent(const QString& symbol, const QString& title, const QString& description);

    QString symbol() const { return symbol_; }
    QLabel* symbolLabel() const { return symbolLabel_; }
    PlainLabel* titleLabel() const { return title_; }
    PlainLabel* descriptionLabel() const { return description_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintSymbol();

    QString symbol_;
    QLabel* symbolLabel_;
    PlainLabel* title_;
    PlainLabel* description_;
};

} // namespace vesk
