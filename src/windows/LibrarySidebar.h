#pragma once

#include "library/CaptureItem.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QPushButton;
class QVBoxLayout;

namespace vesk {

class AppModel;

// The left column of the library window: the brand, the four library categories with their counts, the
// capture tools, and at the bottom the cloud, bug-report and settings rows above the version. It keeps no
// state: the highlighted category and the counts follow the model, and every row hands its click on.
class LibrarySidebar : public QWidget {
    Q_OBJECT
public:
    // The category rows: their titles are the values the model's category takes.
    static const std::array<QString, 4>& categories();
    // The records each category row counts, over the whole library whatever the search: all, screenshots,
    // recordings, favourites.
    static std::array<int, 4> counts(const QList<CaptureItem>& items);

    explicit LibrarySidebar(AppModel& model, QWidget* parent = nullptr);

    // A row by its title (a category, a tool, "Settings"); null when there is none.
    QPushButton* row(const QString& title) const;

    void refresh();

Q_SIGNALS:
    void combineRequested();
    void settingsRequested();
    void recentCapturesRequested();
    void cloudRequested();
    void bugReportRequested();

private:
    void sectionLabel(const QString& title, int extraTop = 0);
    QPushButton* nav(const QString& title, const QString& symbol);
    QPushButton* sideAction(const QString& title, const QString& symbol, std::function<void()> action);

    AppModel& model_;
    QVBoxLayout* rows_;
    std::array<QPushButton*, 4> categoryRows_{};
};

} // namespace vesk
