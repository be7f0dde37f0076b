/*
 * Builds one settings page as a column of sections and keeps its controls in step with the model.
 * The helpers for toggles, pickers and sliders create a control, send the user's edits to a model
 * setter and append a closure to shows_ that reads the value back into the control. refresh runs
 * these closures at the end of construction and again after each connected model signal, so an
 * edit made here and a change made elsewhere arrive by the same path. The closures hold bare
 * pointers to the page's widgets, so a bound row must not be deleted while the page lives.
 */
#include "windows/SettingsContent.h"

#include "editor/tools/ExportOptionsView.h"
#include "library/AppModel.h"
#include "library/CapturePresentation.h"
#include "platform/Desktop.h"
#include "platform/Platform.h"
#include "platform/screen/DisplayList.h"
#include "recording/views/CameraSettings.h"
#include "ui/AppInterface.h"
#include "ui/AppearancePicker.h"
#include "ui/FormSection.h"
#include "ui/PlainText.h"
#include "ui/SliderRow.h"
#include "ui/Switch.h"
#include "ui/VeskButtonStyle.h"
#include "windows/BackgroundChooser.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <exception>

namespace vesk {

namespace {

// The return after the switch serves a number outside the enum, which a cast from an int can
// produce.
QString cornerLabel(QuickAccessCorner corner)
{
    switch (corner) {
    case QuickAccessCorner::bottomRight: return QStringLiteral("Bottom right");
    case QuickAccessCorner::bottomLeft: return QStringLiteral("Bottom left");
    case QuickAccessCorner::topRight: return QStringLiteral("Top right");
    case QuickAccessCorner::topLeft: return QStringLiteral("Top left");
    }
    return {};
}

// The name people know a display by: its maker and model when the screen reports them, else the output's
// name ("DP-1").
QString displayName(const QString& output)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() != output) continue;
        // A maker "Acme" without a model joins to "Acme " and the trim drops the space. With
        // neither, a lone space trims to nothing and the output's name is returned.
        const QString product = (screen->manufacturer() + QLatin1Char(' ') + screen->model()).trimmed();
        if (!product.isEmpty()) return product;
    }
    return output;
}

// Label and value are the same string, so the shown name is also what the model stores. Rewording
// a name would leave settings stored under the old one without a matching option.
QList<SettingsContent::Option> textOptions(const QStringList& names)
{
    QList<SettingsContent::Option> options;
    for (const QString& name : names) options.append({name, name});
    return options;
}

} // namespace

SettingsContent::SettingsContent(SettingsPage page, AppModel& model, AppInterface& appearance, const Hooks& hooks,
                                 QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , appearance_(appearance)
    , hooks_(hooks)
    , layout_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("settingsContent"));
    layout_->setContentsMargins(20, 16, 20, 20);
    layout_->setSpacing(18);
    // The builders fill shows_, so they come before the refresh below, which would otherwise find
    // nothing to show.
    switch (page) {
    case SettingsPage::general: buildGeneral(); break;
    case SettingsPage::capture: buildCapture(); break;
    case SettingsPage::recording: buildRecording(); break;
    case SettingsPage::export_: buildExport(); break;
    case SettingsPage::shortcuts: buildShortcuts(); break;
    }
    layout_->addStretch(1);

    // Every setting a page shows or depends on; a change shows at once.
    for (const auto changed :
         {&AppModel::autoCopyChanged, &AppModel::openEditorChanged, &AppModel::showRecordingQuickAccessChanged,
          &AppModel::quickAccessCornerChanged, &AppModel::quickAccessDisplayChanged, &AppModel::includeCursorChanged,
          &AppModel::showCaptureMagnifierChanged, &AppModel::captureDelayChanged, &AppModel::cleanDesktopChanged,
          &AppModel::captureBackgroundChanged, &AppModel::captureBackgroundNameChanged,
          &AppModel::importingBackgroundChanged, &AppModel::showMenuBarChanged, &AppModel::windowBackgroundChanged,
          &AppModel::windowShadowChanged, &AppModel::windowPaddingChanged, &AppModel::windowRadiusChanged,
          &AppModel::systemAudioChanged, &AppModel::microphoneChanged, &AppModel::showRecordingClicksChanged,
          &AppModel::editableRecordingCursorChanged, &AppModel::hideNotificationBannersChanged,
          &AppModel::recordingFPSChanged, &AppModel::exportFormatChanged, &AppModel::exportScaleChanged,
          &AppModel::jpegQualityChanged}) {
        // All pages listen to the whole list, whichever controls they hold. A setting newly bound
        // to a control, or read by a showWhile condition, needs its signal here or the page will
        // miss changes to it.
        connect(&model_, changed, this, &SettingsContent::refresh);
    }
    refresh();
}

// Keeps a stored display in the list after it was unplugged, so the picker can still show it and
// the setting is not lost. With displays "1" and "2" attached and "7" stored, the result is the
// pointer entry, the two displays and a disconnected entry whose value is "7"; with "2" stored
// there are three entries.
QList<SettingsContent::Option> SettingsContent::displayOptions(const QList<Option>& displays, const QString& stored)
{
    QList<Option> options{{QStringLiteral("Display under pointer"), QStringLiteral("pointer")}};
    options.append(displays);
    const bool connected = std::any_of(displays.begin(), displays.end(),
                                       [&](const Option& display) { return display.value.toString() == stored; });
    if (stored != QLatin1String("pointer") && !connected) {
        options.append({QStringLiteral("Disconnected display (uses pointer)"), stored});
    }
    return options;
}

QList<SettingsContent::Option> SettingsContent::attachedDisplays()
{
    QList<Option> displays;
    try {
        for (const ScreenDisplay& display : Platform::displayList().displays()) {
            // The id is turned into text because it shares one setting with the word "pointer".
            displays.append({PlainText::shown(displayName(display.name)), QString::number(display.id)});
        }
    } catch (const std::exception&) {
        // Without the display server only the pointer's display is offered.
    }
    return displays;
}

QStringList SettingsContent::cleanDesktopBackgrounds(bool customImage)
{
    QStringList names{QStringLiteral("Midnight"), QStringLiteral("Mint"), QStringLiteral("Paper"), QStringLiteral("Ocean")};
    if (customImage) names.append(QStringLiteral("Custom image"));
    return names;
}

QStringList SettingsContent::windowBackdrops(bool customImage)
{
    QStringList names = CapturePresentation::backgrounds();
    // The text has to equal the entry in the shared list letter for letter, as removeAll leaves
    // the list unchanged when nothing matches.
    if (!customImage) names.removeAll(QStringLiteral("Custom image"));
    return names;
}

// Runs every closure in the order the builders added them, without asking which setting changed.
// They must therefore bear being run when nothing they show has changed.
void SettingsContent::refresh()
{
    for (const auto& show : shows_) show();
}

FormSection* SettingsContent::addSection(const QString& title)
{
    auto* section = new FormSection(title, this);
    layout_->addWidget(section);
    return section;
}

QLabel* SettingsContent::addNote(FormSection* section, const QString& text)
{
    auto* note = new QLabel(text);
    // The default format lets QLabel take text that looks like markup for rich text.
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    QFont caption = note->font();
    caption.setPixelSize(11);
    note->setFont(caption);
    // A palette role and not a fixed colour, so the note follows a change of the palette.
    note->setForegroundRole(QPalette::PlaceholderText);
    section->addRow(note);
    return note;
}

// The member pointers let one helper serve all boolean settings with this pair of signatures: get
// feeds the closure in shows_, set receives the user's click. What addRow gives back is returned,
// not the switch, so a caller can pass the row to showWhile.
QWidget* SettingsContent::addToggle(FormSection* section, const QString& label, const QString& name,
                                    const bool& (AppModel::*get)() const, void (AppModel::*set)(const bool&))
{
    auto* toggle = new Switch;
    toggle->setObjectName(name);
    toggle->setAccessibleName(label);
    // The model is captured itself: GCC's dynamic-type check (the sanitizers' build) passes the wrong object
    // to a member-function pointer called on a member reached through a lambda's captured `this`.
    connect(toggle, &Switch::clicked, this, [&model = model_, set](bool on) { (model.*set)(on); });
    shows_.append([&model = model_, toggle, get] { toggle->setChecked((model.*get)()); });
    return section->addRow(label, toggle);
}

// options is a function and not a list because the choices can change while the page is open, as
// displays come and go or a custom image is imported. get must return the value in the form the
// options carry it, or showPicker finds no match.
QWidget* SettingsContent::addPicker(FormSection* section, const QString& label, const QString& name,
                                    std::function<QList<Option>()> options, std::function<QVariant()> get,
                                    std::function<void(const QVariant&)> set)
{
    auto* picker = new QComboBox;
    picker->setObjectName(name);
    picker->setAccessibleName(label);
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated comes only from a choice by the user; an index set in code does not send it, so a
    // refresh cannot write back to the model.
    connect(picker, &QComboBox::activated, this, [picker, set](int index) { set(picker->itemData(index)); });
    shows_.append([this, picker, options, get] { showPicker(picker, options(), get()); });
    return section->addRow(label, picker);
}

// The items are rebuilt only when a label or value differs, so a signal for an unrelated setting
// leaves the list untouched and just sets the index again.
void SettingsContent::showPicker(QComboBox* picker, const QList<Option>& options, const QVariant& value)
{
    // clear and addItem move the current index; with the signals blocked no listener sees these
    // steps in between.
    const QSignalBlocker blocker(picker);
    bool same = picker->count() == options.size();
    for (int index = 0; same && index < options.size(); ++index) {
        same = picker->itemText(index) == options[index].label && picker->itemData(index) == options[index].value;
    }
    if (!same) {
        picker->clear();
        for (const Option& option : options) picker->addItem(option.label, option.value);
    }
    // A stored value that matches no option shows no choice and stays as it is.
    int current = -1;
    // Capture delays 0, 3, 5 and 10 with 5 stored give index 2; with 7 stored the index stays -1.
    // If two options had the same value, the later one would be chosen.
    for (int index = 0; index < options.size(); ++index) {
        if (options[index].value == value) current = index;
    }
    picker->setCurrentIndex(current);
}

// Unlike addToggle and addPicker this returns the control itself: the label is part of SliderRow,
// so hiding the slider hides its label too, and buildExport can still change how the value is
// written.
SliderRow* SettingsContent::addSlider(FormSection* section, const QString& label, const QString& name, double minimum,
                                    double maximum, double step, const double& (AppModel::*get)() const,
                                    void (AppModel::*set)(const double&))
{
    auto* slider = new SliderRow(label, minimum, maximum, step, QStringLiteral("px"));
    slider->setObjectName(name);
    // The model is captured itself, as in addToggle.
    connect(slider, &SliderRow::valueEdited, this, [&model = model_, set](double value) { (model.*set)(value); });
    // When the setter makes the model signal a change, control comes back here and the slider
    // shows what the model now holds.
    shows_.append([&model = model_, slider, get] { slider->setValue((model.*get)()); });
    section->addRow(slider);
    return slider;
}

// The condition is tested in refresh only, not when the row is added, so it may depend on nothing
// but state whose change leads to a refresh.
void SettingsContent::showWhile(QWidget* row, std::function<bool()> condition)
{
    shows_.append([row, condition] { row->setVisible(condition()); });
}

void SettingsContent::buildGeneral()
{
    FormSection* appearance = addSection(QStringLiteral("Appearance"));
    // This picker is not bound through shows_: it takes the appearance once, here, and its
    // selection is later set by the handler below.
    auto* picker = new AppearancePicker(appearance_.appearance());
    picker->setObjectName(QStringLiteral("interfaceAppearance"));
    connect(picker, &AppearancePicker::selected, this, [this, picker](AppAppearance chosen) {
        // Qt does not support exceptions leaving a slot, so a failed write is caught here and
        // handed to the model.
        try {
            appearance_.setAppearance(chosen);
            model_.settingsWritten();
        } catch (const std::exception& error) {
            model_.settingsWriteFailed(error);
        }
        picker->setSelection(chosen);
    });
    appearance->addRow(picker);
    addNote(appearance, QStringLiteral("System follows your computer’s appearance."));

    FormSection* after = addSection(QStringLiteral("After capture"));
    addToggle(after, QStringLiteral("Copy screenshots to clipboard"), QStringLiteral("autoCopy"), &AppModel::autoCopy,
              &AppModel::setAutoCopy);
    addToggle(after, QStringLiteral("Open screenshot editor"), QStringLiteral("openEditor"), &AppModel::openEditor,
              &AppModel::setOpenEditor);
    addNote(after, QStringLiteral("When off, screenshots open in the quick-access panel."));
    addToggle(after, QStringLiteral("Show quick access after recording"), QStringLiteral("showRecordingQuickAccess"),
              &AppModel::showRecordingQuickAccess, &AppModel::setShowRecordingQuickAccess);

    FormSection* quickAccess = addSection(QStringLiteral("Quick access"));
    // The corner travels through QVariant as its enum number: the options and the getter convert
    // to int, the setter converts back. The list below also fixes the order in the picker.
    addPicker(
        quickAccess, QStringLiteral("Corner"), QStringLiteral("quickAccessCorner"),
        [] {
            QList<Option> options;
            for (const auto corner : {QuickAccessCorner::bottomRight, QuickAccessCorner::bottomLeft,
                                      QuickAccessCorner::topRight, QuickAccessCorner::topLeft}) {
                options.append({cornerLabel(corner), int(corner)});
            }
            return options;
        },
        [this] { return QVariant(int(model_.quickAccessCorner())); },
        [this](const QVariant& value) { model_.setQuickAccessCorner(QuickAccessCorner(value.toInt())); });
    addPicker(
        quickAccess, QStringLiteral("Display"), QStringLiteral("quickAccessDisplay"),
        [this] { return displayOptions(attachedDisplays(), model_.quickAccessDisplay()); },
        [this] { return QVariant(model_.quickAccessDisplay()); },
        [this](const QVariant& value) { model_.setQuickAccessDisplay(value.toString()); });
    // The keys are spelled out here and not read from the shortcut settings, so this text has to
    // change along with the menu's shortcut.
    addNote(quickAccess,
            QStringLiteral("Keeps the eight most recent screenshots and recordings. Reopen it from the Vesk menu with "
                           "%1. Closing the panel never removes library files.")
                .arg(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_L).toString(QKeySequence::NativeText)));

    FormSection* library = addSection(QStringLiteral("Library"));
    auto* storage = new QLabel(QStringLiteral("On this computer"));
    storage->setForegroundRole(QPalette::PlaceholderText);
    library->addRow(QStringLiteral("Storage"), storage);
    auto* open = new QPushButton(QStringLiteral("Open library folder"));
    open->setObjectName(QStringLiteral("openLibraryFolder"));
    // Inside a dialog push buttons are auto-default, and Enter could then open the folder while
    // the user is at another control.
    open->setAutoDefault(false);
    connect(open, &QPushButton::clicked, this, [this] { Platform::desktop().openFolder(model_.library()); });
    auto* openRow = new QWidget;
    auto* openLayout = new QHBoxLayout(openRow);
    openLayout->setContentsMargins(0, 0, 0, 0);
    openLayout->addWidget(open);
    openLayout->addStretch(1);
    library->addRow(openRow);
    // Chosen once, while the page is built; refresh does not touch this note.
    addNote(library, hooks_.cloudAvailable ? QStringLiteral("Captures upload only when you choose to share.")
                                           : QStringLiteral("Cannot connect to Cloud. You can still copy and export captures."));
}

void SettingsContent::buildCapture()
{
    // Looks at the disk on each call, so the custom entry can appear or go at any refresh, such as
    // the one importingBackgroundChanged sets off. The option closures copy this lambda because
    // they outlive the builder.
    const auto customImage = [this] { return QFileInfo::exists(BackgroundChooser::customBackgroundFile(model_)); };

    FormSection* screenshots = addSection(QStringLiteral("Screenshots"));
    addToggle(screenshots, QStringLiteral("Include pointer"), QStringLiteral("includeCursor"), &AppModel::includeCursor,
              &AppModel::setIncludeCursor);
    addToggle(screenshots, QStringLiteral("Show pixel magnifier"), QStringLiteral("showCaptureMagnifier"),
              &AppModel::showCaptureMagnifier, &AppModel::setShowCaptureMagnifier);
    addPicker(
        screenshots, QStringLiteral("Capture delay"), QStringLiteral("captureDelay"),
        [] {
            return QList<Option>{{QStringLiteral("None"), 0},
                                 {QStringLiteral("3 seconds"), 3},
                                 {QStringLiteral("5 seconds"), 5},
                                 {QStringLiteral("10 seconds"), 10}};
        },
        [this] { return QVariant(model_.captureDelay()); },
        [this](const QVariant& value) { model_.setCaptureDelay(value.toInt()); });

    FormSection* freeze = addSection(QStringLiteral("Freeze capture"));
    addNote(freeze, QStringLiteral("Choose Freeze & capture area from the screenshot menu to save the exact pixels shown "
                                   "while you select. Each display is frozen before selection; the capture delay runs "
                                   "before freezing."));
    // Qt reads a single & in button text as the mark of a mnemonic, hence the pass through
    // PlainText::label.
    auto* freezeButton = new QPushButton(PlainText::label(QStringLiteral("Freeze & capture area")));
    freezeButton->setObjectName(QStringLiteral("freezeCapture"));
    freezeButton->setAutoDefault(false);
    VeskButtonStyle::apply(freezeButton, VeskButtonStyle::Kind::secondary);
    connect(freezeButton, &QPushButton::clicked, this, [this] {
        // The hook may be unset, in which case a click does nothing.
        if (hooks_.freezeCapture) hooks_.freezeCapture();
    });
    auto* freezeRow = new QWidget;
    auto* freezeLayout = new QHBoxLayout(freezeRow);
    freezeLayout->setContentsMargins(0, 0, 0, 0);
    freezeLayout->addWidget(freezeButton);
    freezeLayout->addStretch(1);
    freeze->addRow(freezeRow);

    FormSection* clean = addSection(QStringLiteral("Clean capture"));
    addToggle(clean, QStringLiteral("Replace desktop background and hide icons"), QStringLiteral("cleanDesktop"),
              &AppModel::cleanDesktop, &AppModel::setCleanDesktop);
    QWidget* background = addPicker(
        clean, QStringLiteral("Background"), QStringLiteral("captureBackground"),
        [customImage] { return textOptions(cleanDesktopBackgrounds(customImage())); },
        [this] { return QVariant(model_.captureBackground()); },
        [this](const QVariant& value) { model_.setCaptureBackground(value.toString()); });
    cleanChooser_ = new BackgroundChooser(model_);
    QWidget* cleanChooserRow = clean->addRow(cleanChooser_);
    addToggle(clean, QStringLiteral("Include menu bar"), QStringLiteral("showMenuBar"), &AppModel::showMenuBar,
              &AppModel::setShowMenuBar);
    addNote(clean, QStringLiteral("Applies to screenshots and recordings. Your desktop settings stay as they are."));
    showWhile(background, [this] { return model_.cleanDesktop(); });
    showWhile(cleanChooserRow, [this] { return model_.cleanDesktop(); });

    FormSection* window = addSection(QStringLiteral("Window captures"));
    addPicker(
        window, QStringLiteral("Backdrop"), QStringLiteral("windowBackground"),
        [customImage] { return textOptions(windowBackdrops(customImage())); },
        [this] { return QVariant(model_.windowBackground()); },
        [this](const QVariant& value) { model_.setWindowBackground(value.toString()); });
    // Compares with the stored name, so it depends on the exact word "None". Shadow, padding and
    // corners each get a copy of this test and vanish together at that value.
    const auto framed = [this] { return model_.windowBackground() != QLatin1String("None"); };
    showWhile(addToggle(window, QStringLiteral("Shadow"), QStringLiteral("windowShadow"), &AppModel::windowShadow,
                        &AppModel::setWindowShadow),
              framed);
    showWhile(addSlider(window, QStringLiteral("Padding"), QStringLiteral("windowPadding"), 16, 180, 8,
                        &AppModel::windowPadding, &AppModel::setWindowPadding),
              framed);
    showWhile(addSlider(window, QStringLiteral("Corners"), QStringLiteral("windowRadius"), 0, 60, 2,
                        &AppModel::windowRadius, &AppModel::setWindowRadius),
              framed);
    // The chooser shows once: here while clean desktop is off, in "Clean capture" while it is on.
    windowChooser_ = new BackgroundChooser(model_);
    showWhile(window->addRow(windowChooser_), [this] { return !model_.cleanDesktop(); });
    addNote(window, QStringLiteral("Choose Transparent for a shadow without a background. Change the style later in the editor."));
}

void SettingsContent::buildRecording()
{
    // The camera part gets the model itself and adds nothing to shows_, so this page's refresh
    // does not reach it.
    auto* camera = new CameraSettings(model_);
    layout_->addWidget(camera);

    FormSection* recording = addSection(QStringLiteral("Recording"));
    addToggle(recording, QStringLiteral("Record system audio"), QStringLiteral("systemAudio"), &AppModel::systemAudio,
              &AppModel::setSystemAudio);
    addToggle(recording, QStringLiteral("Record microphone"), QStringLiteral("microphone"), &AppModel::microphone,
              &AppModel::setMicrophone);
    addToggle(recording, QStringLiteral("Show mouse clicks"), QStringLiteral("showRecordingClicks"),
              &AppModel::showRecordingClicks, &AppModel::setShowRecordingClicks);
    addToggle(recording, QStringLiteral("Editable cursor"), QStringLiteral("editableRecordingCursor"),
              &AppModel::editableRecordingCursor, &AppModel::setEditableRecordingCursor);
    QLabel* cursorNote = addNote(
        recording, QStringLiteral("Adjust the cursor and click effects after recording. Export MP4 or GIF from the editor "
                                  "to include them. Copy original video and dragging the source file omit these effects."));
    cursorNote->setObjectName(QStringLiteral("editableCursorNote"));
    showWhile(cursorNote, [this] { return model_.editableRecordingCursor(); });
    addToggle(recording, QStringLiteral("Exclude notification banners"), QStringLiteral("hideNotificationBanners"),
              &AppModel::hideNotificationBanners, &AppModel::setHideNotificationBanners);
    // A stored rate outside the list, such as 24, gives index -1: the box shows no choice and the
    // model keeps 24 until the user picks one.
    addPicker(
        recording, QStringLiteral("Frame rate"), QStringLiteral("recordingFPS"),
        [] {
            return QList<Option>{{QStringLiteral("15 fps"), 15}, {QStringLiteral("30 fps"), 30}, {QStringLiteral("60 fps"), 60}};
        },
        [this] { return QVariant(model_.recordingFPS()); },
        [this](const QVariant& value) { model_.setRecordingFPS(value.toInt()); });
    addNote(recording, QStringLiteral("For a quiet recording, turn on your desktop’s do-not-disturb mode before starting. "
                                      "Excluding banners does not mute notification sounds."));
}

void SettingsContent::buildExport()
{
    FormSection* defaults = addSection(QStringLiteral("Image export defaults"));
    addPicker(
        defaults, QStringLiteral("Format"), QStringLiteral("exportFormat"),
        [] {
            QList<Option> options;
            // Only the formats named here are offered, in this order; a value added to the enum
            // has to be listed too. The same holds for the sizes below.
            for (const auto format : {ImageExportFormat::png, ImageExportFormat::jpeg}) {
                options.append({pickerLabel(format), int(format)});
            }
            return options;
        },
        [this] { return QVariant(int(model_.exportFormat())); },
        [this](const QVariant& value) { model_.setExportFormat(ImageExportFormat(value.toInt())); });
    addPicker(
        defaults, QStringLiteral("Size"), QStringLiteral("exportScale"),
        [] {
            QList<Option> options;
            for (const auto scale : {ImageExportScale::full, ImageExportScale::half, ImageExportScale::quarter}) {
                options.append({pickerLabel(scale), int(scale)});
            }
            return options;
        },
        [this] { return QVariant(int(model_.exportScale())); },
        [this](const QVariant& value) { model_.setExportScale(ImageExportScale(value.toInt())); });
    // From 0.1 to 1.0 in steps of 0.05 there are 18 steps, so 19 positions.
    SliderRow* quality = addSlider(defaults, QStringLiteral("JPEG quality"), QStringLiteral("jpegQuality"), 0.1, 1.0, 0.05,
                                 &AppModel::jpegQuality, &AppModel::setJpegQuality);
    // addSlider gives its sliders the unit px, which does not suit a fraction. The format is set
    // before the first refresh, so the first stored value already appears in it.
    quality->setValueFormat(&ExportOptionsView::qualityText);
    // PNG is lossless, so quality is offered for JPEG only; a change of format shows or hides the
    // row through refresh.
    showWhile(quality, [this] { return model_.exportFormat() == ImageExportFormat::jpeg; });
    addNote(defaults, QStringLiteral("You can change these for each export. Your library keeps the full-resolution PNG."));
}

void SettingsContent::buildShortcuts()
{
    FormSection* shortcuts = addSection(QStringLiteral("Global keyboard shortcuts"));
    // The factory hook runs once, during construction. Without it the section holds its title
    // alone.
    if (hooks_.makeShortcutSettings) shortcuts->addRow(hooks_.makeShortcutSettings());
}

} // namespace vesk
