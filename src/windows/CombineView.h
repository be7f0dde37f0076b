#pragma once

#include "library/CaptureItem.h"

#include <QImage>
#include <QList>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vesk {

class AppModel;
class NumberField;

// The "Combine & stitch" sheet: the library's screenshots in pick order, stacked top to bottom or left to
// right with an overlap, become one new capture. Reading and stitching run off the main thread; the sheet
// asks to be closed once the new capture is saved, and stays open with its choices when that fails.
class CombineView : public QWidget {
    Q_OBJECT
public:
    explicit CombineView(AppModel& model, QWidget* parent = nullptr);
    ~CombineView() override;

    // The screenshots offered, in the library's order; recordings never are.
    static QList<CaptureItem> eligible(const QList<CaptureItem>& items);
    // A picked id leaves (every occurrence of it), any other joins at the end.
    static QList<QUuid> togglePick(QList<QUuid> selected, const QUuid& id);
    // The picked records' files in pick order; ids without a record are skipped.
    static QStringList pickedFiles(const QList<QUuid>& selected, const QList<CaptureItem>& items, const QString& library);
    // The readable pictures among the files, stitched; throws the stitch's sentence.
    static QImage stitch(const QStringList& files, bool vertical, qint64 overlap);

    const QList<QUuid>& selected() const { return selected_; }
    bool vertical() const { return vertical_; }

    void togglePick(const QUuid& id);
    // Starts the stitch of the picks; nothing while one runs or fewer than two are picked.
    void combine();

    // The list's row buttons, keyed by capture id, and the controls, for tests and the widget dump.
    QPushButton* row(const QUuid& id) const;
    QLabel* rowNumber(const QUuid& id) const;
    QComboBox* directionPicker() const { return direction_; }
    NumberField* overlapField() const { return overlapField_; }
    QLabel* countLabel() const { return count_; }
    QPushButton* combineButton() const { return combineButton_; }
    QPushButton* cancelButton() const { return cancel_; }

Q_SIGNALS:
    // Cancel, or a stitch that was saved: the presenter closes the sheet.
    void dismissRequested();
    // A stitch ended, saved or not.
    void combineEnded();

private:
    struct Row {
        QUuid id;
        QPushButton* button;
        QLabel* mark;
        QLabel* number;
    };

    void rebuildList();
    void refreshPicks();
    QCoro::Task<> run(QStringList files, bool vertical, qint64 overlap, bool setBusy);

    AppModel& model_;
    QList<QUuid> selected_;
    bool vertical_ = true;
    qint64 overlap_ = 0;
    bool combining_ = false;

    QPushButton* cancel_;
    QWidget* list_;
    QVBoxLayout* rows_;
    QList<Row> rowWidgets_;
    QComboBox* direction_;
    NumberField* overlapField_;
    QLabel* count_;
    QPushButton* combineButton_;
};

} // namespace vesk
