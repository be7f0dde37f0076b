#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;

namespace vesk {

// A row of mutually exclusive segments, one of them current. A click on a segment emits `activated`
// with its index, also when it is already current; `setCurrentIndex` only shows the bound value.
class SegmentedPicker : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedPicker(QWidget* parent = nullptr);

    // Adds a segment with a title, a symbol, or both; the tooltip and accessible name default to the title.
    QAbstractButton* addSegment(const QString& title, const QString& symbol = {}, const QString& toolTip = {});
    QAbstractButton* segment(int index) const;
    int count() const { return int(segments_.size()); }

    // -1 shows no segment as current.
    void setCurrentIndex(int index);
    int currentIndex() const { return current_; }

Q_SIGNALS:
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Segment;

    QList<Segment*> segments_;
    int current_ = -1;
};

} // namespace vesk
