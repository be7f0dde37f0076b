#include "windows/LibraryView.h"

#include "library/AppModel.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace vesk {

LibraryView::LibraryView(AppModel& model, ShortcutManager& shortcuts, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , shortcuts_(shortcuts)
    , list_(new QListWidget(this))
    , status_(new QLabel(this))
{
    status_->setTextFormat(Qt::PlainText);
    // A long sentence (a full path, a platform message) wraps within the window instead of widening it;
    // what does not fit stays readable in the tooltip.
    status_->setWordWrap(true);
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addWidget(status_);
    connect(&model_, &AppModel::itemsChanged, this, &LibraryView::refresh);
    connect(&model_, &AppModel::statusChanged, this, &LibraryView::refresh);
    refresh();
}

void LibraryView::refresh()
{
    QStringList titles;
    titles.reserve(model_.items().size());
    for (const auto& item : model_.items()) titles.append(item.title);
    list_->clear();
    list_->addItems(titles);
    status_->setText(model_.status());
    status_->setToolTip(model_.status());
}

} // namespace vesk
