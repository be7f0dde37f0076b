/*
 * Ties the camera overlay controls to the application model in a loop: a user's edit is written to
 * the model, and the model's change signals lead to refresh, which rewrites the controls from the
 * stored values. That rewriting must not count as an edit, so the pickers listen to activated, and
 * the slider's signals are blocked while its value is set. The model stays the source of each
 * setting; only the list of devices and the open preview are kept here.
 */
#include "recording/views/CameraSettings.h"

#include "library/AppModel.h"
#include "recording/views/CameraPlacementPreview.h"
#include "recording/views/CameraPreviewView.h"
#include "ui/FormSection.h"
#include "ui/PlainText.h"
#include "ui/Switch.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace vesk {

namespace {

QComboBox* makePicker(const QString& name, const QString& label)
{
    auto* picker = new QComboBox;
    picker->setObjectName(name);
    picker->setAccessibleName(label);
    // Lets the box change width with its items, which matters for the camera list that refresh
    // rebuilds.
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return picker;
}

void selectData(QComboBox* picker, const QVariant& value)
{
    // findData gives -1 for a value that isn't in the list, which leaves the picker with nothing
    // selected.
    picker->setCurrentIndex(picker->findData(value));
}

} // namespace

CameraSettings::CameraSettings(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("cameraSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* section = new FormSection(QStringLiteral("Camera overlay"), this);
    layout->addWidget(section);

    enabled_ = new Switch;
    enabled_->setObjectName(QStringLiteral("cameraEnabled"));
    enabled_->setAccessibleName(QStringLiteral("Include camera in screen recordings"));
    connect(enabled_, &Switch::clicked, this, [this](bool on) { model_.setCameraEnabled(on); });
    section->addRow(QStringLiteral("Include camera in screen recordings"), enabled_);

    camera_ = makePicker(QStringLiteral("cameraDevice"), QStringLiteral("Camera"));
    // activated fires for the user's choice but not when refresh sets the index, so filling a
    // picker doesn't write to the model. The id is read from the item's data, since the visible
    // text is only a label.
    connect(camera_, &QComboBox::activated, this, [this](int index) { model_.setCameraDeviceID(camera_->itemData(index).toString()); });
    details_ << section->addRow(QStringLiteral("Camera"), camera_);

    position_ = makePicker(QStringLiteral("cameraPosition"), QStringLiteral("Position"));
    for (const CameraPosition position : {CameraPosition::topLeft, CameraPosition::topRight, CameraPosition::bottomLeft,
                                          CameraPosition::bottomRight}) {
        position_->addItem(CameraPlacementPreview::positionLabel(position), int(position));
    }
    connect(position_, &QComboBox::activated, this, [this](int index) {
        // Starts from the model's current options and changes one field, so the others survive the
        // write. Shape, size and mirroring do the same.
        CameraOverlayOptions options = model_.cameraOptions();
        options.position = CameraPosition(position_->itemData(index).toInt());
        model_.setCameraOptions(options);
    });
    details_ << section->addRow(QStringLiteral("Position"), position_);

    shape_ = makePicker(QStringLiteral("cameraShape"), QStringLiteral("Shape"));
    for (const CameraShape shape : cameraShapes) shape_->addItem(CameraPlacementPreview::shapeLabel(shape), int(shape));
    connect(shape_, &QComboBox::activated, this, [this](int index) {
        CameraOverlayOptions options = model_.cameraOptions();
        options.shape = CameraShape(shape_->itemData(index).toInt());
        model_.setCameraOptions(options);
    });
    details_ << section->addRow(QStringLiteral("Shape"), shape_);

    auto* sizeRow = new QWidget;
    auto* sizeLayout = new QHBoxLayout(sizeRow);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    sizeLayout->addWidget(new QLabel(QStringLiteral("Size")));
    size_ = new QSlider(Qt::Horizontal);
    size_->setObjectName(QStringLiteral("cameraSize"));
    size_->setAccessibleName(QStringLiteral("Size"));
    // These are the limits sizePercent applies, so whatever it returns fits on the slider.
    size_->setRange(15, 45);
    size_->setSingleStep(1);
    size_->setPageStep(5);
    // Only the user's moves write the size; showing a stored 0.9 as 45 leaves it stored as it is.
    connect(size_, &QSlider::valueChanged, this, [this](int value) {
        CameraOverlayOptions options = model_.cameraOptions();
        // 29 is stored as 0.29, which sizePercent turns back into 29, so a refresh after the edit
        // leaves the handle where the user put it.
        options.size = value / 100.0;
        model_.setCameraOptions(options);
    });
    sizeLayout->addWidget(size_, 1);
    sizeText_ = new QLabel;
    sizeText_->setObjectName(QStringLiteral("cameraSizeText"));
    sizeText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sizeText_->setMinimumWidth(sizeText_->fontMetrics().horizontalAdvance(QStringLiteral("00%")) + 2);
    sizeLayout->addWidget(sizeText_);
    details_ << section->addRow(sizeRow);

    mirrored_ = new Switch;
    mirrored_->setObjectName(QStringLiteral("cameraMirrored"));
    mirrored_->setAccessibleName(QStringLiteral("Mirror camera"));
    connect(mirrored_, &Switch::clicked, this, [this](bool on) {
        CameraOverlayOptions options = model_.cameraOptions();
        options.mirrored = on;
        model_.setCameraOptions(options);
    });
    details_ << section->addRow(QStringLiteral("Mirror camera"), mirrored_);

    placement_ = new CameraPlacementPreview;
    details_ << section->addRow(placement_);

    auto* buttons = new QWidget;
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    previewButton_ = new QPushButton(QStringLiteral("Preview camera…"));
    previewButton_->setObjectName(QStringLiteral("cameraPreviewButton"));
    connect(previewButton_, &QPushButton::clicked, this, &CameraSettings::openPreview);
    auto* refreshButton = new QPushButton(QStringLiteral("Refresh cameras"));
    refreshButton->setObjectName(QStringLiteral("cameraRefresh"));
    connect(refreshButton, &QPushButton::clicked, this, &CameraSettings::refreshDevices);
    buttonsLayout->addWidget(previewButton_);
    buttonsLayout->addWidget(refreshButton);
    buttonsLayout->addStretch();
    details_ << section->addRow(buttons);

    help_ = new QLabel;
    help_->setObjectName(QStringLiteral("cameraHelp"));
    help_->setTextFormat(Qt::PlainText);
    help_->setWordWrap(true);
    QFont caption = help_->font();
    caption.setPixelSize(11);
    help_->setFont(caption);
    help_->setForegroundRole(QPalette::PlaceholderText);
    details_ << section->addRow(help_);

    // Each of these can change what is shown or whether editing is allowed. A full refresh serves
    // them all, so the handlers above don't update other controls themselves.
    for (const auto signal : {&AppModel::cameraEnabledChanged, &AppModel::cameraDeviceIDChanged, &AppModel::cameraOptionsChanged,
                              &AppModel::recordingChanged, &AppModel::preparingRecordingChanged}) {
        connect(&model_, signal, this, &CameraSettings::refresh);
    }
    // Shows the stored settings straight away; devices_ is still empty here and is filled by the
    // first show event.
    refresh();
}

QString CameraSettings::helpWithoutCameras()
{
    return QStringLiteral("Connect a webcam, then refresh. Camera access is requested when you preview or record.");
}

QString CameraSettings::helpWithCameras()
{
    return QStringLiteral("Applies to window, area and full-screen recordings. Vesk combines the camera with your video "
                          "after you stop.");
}

void CameraSettings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Cameras may have come or gone while the section was out of sight. Qt also sends a show event
    // when a minimised window is restored, so the list is read again then.
    refreshDevices();
}

void CameraSettings::refreshDevices()
{
    // The lookup happens only here; refresh works from this copy, so frequent model signals don't
    // repeat it.
    devices_ = CameraDeviceChoice::available();
    refresh();
}

void CameraSettings::refresh()
{
    const bool busy = model_.recording() || model_.preparingRecording();
    // Disabling this widget disables its children too, so one call locks the whole section.
    setEnabled(!busy);
    enabled_->setChecked(model_.cameraEnabled());
    for (QWidget* row : details_) row->setVisible(model_.cameraEnabled());

    const QString stored = model_.cameraDeviceID();
    {
        // Clearing and refilling moves the current index several times; the blocker keeps those
        // passing states from being signalled.
        const QSignalBlocker blocker(camera_);
        camera_->clear();
        camera_->addItem(QStringLiteral("System default"), QString());
        bool listed = false;
        for (const CameraDeviceChoice& device : devices_) {
            camera_->addItem(PlainText::shown(device.name), device.id);
            listed = listed || device.id == stored;
        }
        // A stored id that matches no listed device still gets an entry. The picker then shows
        // that a camera was chosen instead of going blank, and the id stays in the model until the
        // user picks another.
        if (!stored.isEmpty() && !listed) camera_->addItem(QStringLiteral("Disconnected camera"), stored);
        selectData(camera_, stored);
    }

    const CameraOverlayOptions options = model_.cameraOptions();
    selectData(position_, int(options.position));
    selectData(shape_, int(options.shape));
    const int percent = CameraPlacementPreview::sizePercent(options.size);
    {
        // Unlike activated, valueChanged also fires for changes made by code. Without the blocker
        // a stored 0.305, shown as 30, could be overwritten with 0.3.
        const QSignalBlocker blocker(size_);
        size_->setValue(percent);
    }
    sizeText_->setText(QStringLiteral("%1%").arg(percent));
    mirrored_->setChecked(options.mirrored);
    placement_->setOptions(options);
    help_->setText(devices_.empty() ? helpWithoutCameras() : helpWithCameras());
}

void CameraSettings::openPreview()
{
    // preview_ is a QPointer and turns null when the sheet is deleted. A second sheet is therefore
    // refused until the first has finished closing its model, not merely until it disappears from
    // the screen.
    if (preview_) return;
    // The window as parent gives the window-modal sheet something to block. Camera and mirroring
    // are read once here, so an open sheet keeps the values it was given.
    preview_ = new CameraPreviewView(model_, model_.cameraDeviceID(), model_.cameraOptions().mirrored, window());
    preview_->open();
}

} // namespace vesk
