#pragma once

#include "windows/SettingsPage.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QVBoxLayout;

namespace vesk {

class AppInterface;
class AppModel;
class BackgroundChooser;
class FormSection;
class SliderRow;
class Switch;

// The sections of one settings page, each control bound to its setting of the model: an edit changes the
// setting at once, and a change of the model shows at once, with the rows that depend on a setting shown
// or hidden. Controls are named after their setting.
class SettingsContent : public QWidget {
    Q_OBJECT
public:
    struct Option {
        QString label;
        QVariant value;
        bool operator==(const Option&) const = default;
    };

    struct Hooks {
        // The shortcut list of the Shortcuts page, made by the shell.
        std::function<QWidget*()> makeShortcutSettings;
        // "Freeze & capture area".
        std::function<void()> freezeCapture;
        // Whether a sharing client exists.
        bool cloudAvailable = false;
    };

    SettingsContent(SettingsPage page, AppModel& model, AppInterface& appearance, const Hooks& hooks,
                    QWidget* parent = nullptr);

    // "Display under pointer", then each display (its name and id), then, when the stored value names
    // no display, a fallback that keeps showing it.
    static QList<Option> displayOptions(const QList<Option>& displays, const QString& stored);
    // The displays attached now, in screen order; none when the display server cannot be asked.
    static QList<Option> attachedDisplays();
    static QStringList cleanDesktopBackgrounds(bool customImage);
    static QStringList windowBackdrops(bool customImage);

    // The background choosers of the Screenshots page: in "Clean capture" and in "Window captures".
    BackgroundChooser* cleanCaptureChooser() const { return cleanChooser_; }
    BackgroundChooser* windowCaptureChooser() const { return windowChooser_; }

    // Shows the model's values now.
    void refresh();

private:
    FormSection* addSection(const QString& title);
    QLabel* addNote(FormSection* section, const QString& text);
    QWidget* addToggle(FormSection* section, const QString& label, const QString& name,
                       const bool& (AppModel::*get)() const, void (AppModel::*set)(const bool&));
    QWidget* addPicker(FormSection* section, const QString& label, const QString& name,
                       std::function<QList<Option>()> options, std::function<QVariant()> get,
                       std::function<void(const QVariant&)> set);
    SliderRow* addSlider(FormSection* section, const QString& label, const QString& name, double minimum,
                       double maximum, double step, const double& (AppModel::*get)() const,
                       void (AppModel::*set)(const double&));
    void showPicker(QComboBox* picker, const QList<Option>& options, const QVariant& value);
    // Shows the row while the condition holds.
    void showWhile(QWidget* row, std::function<bool()> condition);

    void buildGeneral();
    void buildCapture();
    void buildRecording();
    void buildExport();
    void buildShortcuts();

    AppModel& model_;
    AppInterface& appearance_;
    Hooks hooks_;
    QVBoxLayout* layout_;
    QList<std::function<void()>> shows_;
    BackgroundChooser* cleanChooser_ = nullptr;
    BackgroundChooser* windowChooser_ = nullptr;
};

} // namespace vesk
