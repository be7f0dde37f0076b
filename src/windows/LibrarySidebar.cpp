/*
 * Builds the library's navigation column from top to bottom: brand, category rows, tools, then the
 * links and version at the foot. Category rows write the chosen title to the model, and refresh
 * reads the model back to mark the selected row and show the counts. Tool rows act on the model or
 * a shared controller directly, or emit a signal for whoever presents the requested view.
 */
#include "windows/LibrarySidebar.h"

#include "capture/CaptureController.h"
#include "capture/allinone/UnifiedCaptureController.h"
#include "capture/scrolling/ScrollingCaptureButton.h"
#include "library/AppModel.h"
#include "ui/Brand.h"
#include "ui/Divider.h"
#include "ui/SidebarButtonStyle.h"
#include "ui/Symbols.h"
#include "ui/TextLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

// These strings are both the row labels and the category values given to and compared with the
// model, so changing one changes the value too. Their order must match the result of counts() and
// the symbols in the constructor, which are paired with them by index.
const std::array<QString, 4>& LibrarySidebar::categories()
{
    static const std::array<QString, 4> titles{QStringLiteral("All captures"), QStringLiteral("Screenshots"),
                                               QStringLiteral("Recordings"), QStringLiteral("Favorites")};
    return titles;
}

// An item adds to its kind and, when it is a favourite, to the last slot as well. Two screenshots
// and one favourite recording give {3, 2, 1, 1}, so the last three need not add up to the first.
// An empty library gives four zeros.
std::array<int, 4> LibrarySidebar::counts(const QList<CaptureItem>& items)
{
    std::array<int, 4> result{int(items.size()), 0, 0, 0};
    for (const CaptureItem& item : items) {
        ++result[item.isVideo ? 2 : 1];
        if (item.favorite) ++result[3];
    }
    return result;
}

LibrarySidebar::LibrarySidebar(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , rows_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("sidebar"));
    QFont base = font();
    base.setPixelSize(12);
    setFont(base);
    rows_->setContentsMargins(14, 14, 14, 14);
    rows_->setSpacing(3);

    auto* brand = new QWidget(this);
    brand->setObjectName(QStringLiteral("brand"));
    auto* brandRow = new QHBoxLayout(brand);
    brandRow->setContentsMargins(10, 8, 10, 24);
    brandRow->setSpacing(10);
    auto* logo = new QLabel(brand);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setFixedSize(34, 34);
    // Lets the label scale whatever size the brand image has to the fixed 34 by 34.
    logo->setScaledContents(true);
    QImage image = Brand::image(96, true, false, devicePixelRatioF());
    logo->setPixmap(QPixmap::fromImage(image));
    brandRow->addWidget(logo);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(TextLabel::make(QStringLiteral("Vesk"), 19, QFont::DemiBold, brand));
    auto* tagline = TextLabel::make(tr("Capture. Edit. Share."), 10, QFont::Normal, brand);
    tagline->setForegroundRole(QPalette::PlaceholderText);
    names->addWidget(tagline);
    brandRow->addLayout(names);
    brandRow->addStretch(1);
    rows_->addWidget(brand);

    sectionLabel(tr("Library"));
    const char* const categorySymbols[] = {"square.grid.2x2", "photo", "video", "star"};
    for (std::size_t index = 0; index < categoryRows_.size(); ++index) {
        categoryRows_[index] = nav(categories()[index], QString::fromLatin1(categorySymbols[index]));
        // Unlike sideAction, nav does not add its row to the layout, so that happens here.
        rows_->addWidget(categoryRows_[index]);
    }

    sectionLabel(tr("Tools"), 22);
    sideAction(tr("All-in-one capture"), QStringLiteral("viewfinder"), [] { UnifiedCaptureController::shared().toggle(); });
    sideAction(tr("Extract text / QR"), QStringLiteral("text.viewfinder"),
               [] { CaptureController::shared().run(CaptureMode::text); });
    rows_->addWidget(new ScrollingCaptureButton(this));
    sideAction(tr("Combine images"), QStringLiteral("rectangle.on.rectangle"), [this] { Q_EMIT combineRequested(); });
    sideAction(tr("Import images…"), QStringLiteral("square.and.arrow.down"), [this] { model_.importImages(); });
    sideAction(tr("Paste image"), QStringLiteral("doc.on.clipboard"), [this] { model_.pasteImage(); });
    sideAction(tr("Recent captures"), QStringLiteral("rectangle.stack"), [this] { Q_EMIT recentCapturesRequested(); });

    // Takes up the spare height, which pushes the divider and everything after it to the bottom.
    rows_->addStretch(1);
    QFrame* line = Divider::make(Qt::Horizontal, this);
    auto* lineRow = new QHBoxLayout;
    lineRow->setContentsMargins(10, 0, 10, 10);
    lineRow->addWidget(line);
    rows_->addLayout(lineRow);

    sideAction(tr("Vesk Cloud"), QStringLiteral("cloud"), [this] { Q_EMIT cloudRequested(); });
    sideAction(tr("Report a bug"), QStringLiteral("bubble.left"), [this] { Q_EMIT bugReportRequested(); });
    QPushButton* settings = sideAction(tr("Settings"), QStringLiteral("gearshape"), [this] { Q_EMIT settingsRequested(); });
    const QKeySequence settingsKeys(Qt::CTRL | Qt::Key_Comma);
    // The hint only displays the keys; setShortcut is what makes them work, and both use the same
    // sequence so they cannot disagree. Qt's setText replaces a button's shortcut, so changing
    // this row's text later would mean setting it again.
    SidebarButtonStyle::setTrailingText(settings, settingsKeys.toString(QKeySequence::NativeText));
    settings->setShortcut(settingsKeys);

    auto* version = TextLabel::make(QStringLiteral("1.0.0"), 10, QFont::Normal, this);
    version->setObjectName(QStringLiteral("version"));
    version->setForegroundRole(QPalette::PlaceholderText);
    version->setContentsMargins(12, 12, 12, 0);
    rows_->addWidget(version);

    connect(&model_, &AppModel::itemsChanged, this, &LibrarySidebar::refresh);
    connect(&model_, &AppModel::categoryChanged, this, &LibrarySidebar::refresh);
    // Runs last because it dereferences every entry of categoryRows_, which the loop above fills.
    refresh();
}

void LibrarySidebar::sectionLabel(const QString& title, int extraTop)
{
    auto* label = TextLabel::make(title, 11, QFont::DemiBold, this);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setContentsMargins(11, extraTop, 11, 5);
    rows_->addWidget(label);
}

QPushButton* LibrarySidebar::nav(const QString& title, const QString& symbol)
{
    auto* row = new QPushButton(title, this);
    Symbols::apply(row, symbol);
    SidebarButtonStyle::apply(row);
    // Checked is the selected row; the model decides it, so a click never toggles it by itself.
    row->setCheckable(true);
    // Qt flips a checkable button before it emits clicked, so a click on the selected row unchecks
    // it. The direct refresh puts the mark back even if choosing the same category again brings no
    // categoryChanged.
    connect(row, &QPushButton::clicked, this, [this, title] {
        model_.setCategory(title);
        refresh();
    });
    return row;
}

// Creates, styles and appends a row, then returns it so that the caller can add more, as Settings
// does. With this as the connection's context, the action is dropped when the sidebar is
// destroyed.
QPushButton* LibrarySidebar::sideAction(const QString& title, const QString& symbol, std::function<void()> action)
{
    auto* row = new QPushButton(title, this);
    Symbols::apply(row, symbol);
    SidebarButtonStyle::apply(row);
    connect(row, &QPushButton::clicked, this, std::move(action));
    rows_->addWidget(row);
    return row;
}

// Compares the full shown text, so tool rows are found by their translated title, including any
// "…". The first match wins, and an unknown title gives null, which the caller has to check.
QPushButton* LibrarySidebar::row(const QString& title) const
{
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->text() == title) return button;
    }
    return nullptr;
}

void LibrarySidebar::refresh()
{
    const std::array<int, 4> numbers = counts(model_.items());
    for (std::size_t index = 0; index < categoryRows_.size(); ++index) {
        QPushButton* row = categoryRows_[index];
        // Comparing each row with the model keeps at most one checked, as the titles differ; a
        // category outside the list leaves all of them unchecked.
        row->setChecked(model_.category() == categories()[index]);
        SidebarButtonStyle::setTrailingText(row, QString::number(numbers[index]));
    }
}

} // namespace vesk
