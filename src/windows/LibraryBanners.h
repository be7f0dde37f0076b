#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace vesk {

class AppModel;
class PlainLabel;
class RecordingBanner;

// The status banners below the library header, each shown exactly while its model flag holds and always
// in this order: screen access missing, a recording, a recording being prepared, a frozen capture.
class LibraryBanners : public QWidget {
    Q_OBJECT
public:
    explicit LibraryBanners(AppModel& model, QWidget* parent = nullptr);

    QWidget* permissionBanner() const { return permission_; }
    RecordingBanner* recordingBanner() const { return recording_; }
    QWidget* preparingBanner() const { return preparing_; }
    QWidget* frozenBanner() const { return frozen_; }
    PlainLabel* frozenStatus() const { return frozenStatus_; }
    // The banners on show, top to bottom.
    QList<QWidget*> shown() const;

    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintShield();

    QWidget* makePermissionBanner();
    QWidget* makePreparingBanner();
    QWidget* makeFrozenBanner();

    AppModel& model_;
    PlainLabel* frozenStatus_ = nullptr;
    QLabel* shield_ = nullptr;
    QWidget* permission_;
    RecordingBanner* recording_;
    QWidget* preparing_;
    QWidget* frozen_;
};

} // namespace vesk
