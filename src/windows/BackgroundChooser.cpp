/*
 * Lays out an import button and a small caption in one row, both driven by the model. A click goes
 * straight to the model, whose two change signals lead back to refresh; that reads the state
 * afresh, so the widget stores none of it.
 */
#include "windows/BackgroundChooser.h"

#include "library/AppModel.h"
#include "library/Files.h"
#include "ui/PlainLabel.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>

namespace vesk {

BackgroundChooser::BackgroundChooser(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , button_(new QPushButton(this))
    , name_(new PlainLabel({}, this))
{
    setObjectName(QStringLiteral("backgroundChooser"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    button_->setObjectName(QStringLiteral("chooseBackground"));
    // In a dialog, Qt would otherwise let the Return key press this button.
    button_->setAutoDefault(false);
    connect(button_, &QPushButton::clicked, &model_, &AppModel::chooseCaptureBackground);
    layout->addWidget(button_);
    name_->setObjectName(QStringLiteral("backgroundName"));
    QFont caption = name_->font();
    caption.setPixelSize(11);
    name_->setFont(caption);
    name_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(name_, 1);
    connect(&model_, &AppModel::importingBackgroundChanged, this, &BackgroundChooser::refresh);
    connect(&model_, &AppModel::captureBackgroundNameChanged, this, &BackgroundChooser::refresh);
    // The signals report only later changes, so the first state is read here.
    refresh();
}

QString BackgroundChooser::customBackgroundFile(const AppModel& model)
{
    return Files::join(model.library(), QStringLiteral("Assets/CaptureBackground.png"));
}

void BackgroundChooser::refresh()
{
    const bool importing = model_.importingBackground();
    button_->setText(importing ? tr("Importing…") : tr("Choose image…"));
    button_->setEnabled(!importing);
    name_->setText(model_.captureBackgroundName());
    // The caption follows the file on disk, not the name, and is checked only when refresh runs.
    name_->setVisible(QFileInfo::exists(customBackgroundFile(model_)));
}

} // namespace vesk
