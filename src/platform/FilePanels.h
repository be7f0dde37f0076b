#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace vesk {

// The open and save panels. Each call is modal and returns once the user has confirmed or cancelled.
class FilePanels {
public:
    struct OpenRequest {
        QString filterName;            // "Images"
        QStringList allowedSuffixes;   // lower-case file name suffixes without the dot
        bool multipleSelection = false;
        QString prompt;                // accept button text; empty keeps the default
        QString message;               // a line shown with the panel; may be empty

        // One PNG, JPEG, HEIC or TIFF picture.
        static OpenRequest picture(const QString& prompt, const QString& message)
        {
            return OpenRequest{QStringLiteral("Images"),
                               {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("heic"), QStringLiteral("heif"),
                                QStringLiteral("tif"), QStringLiteral("tiff")},
                               false, prompt, message};
        }
    };

    // The save panel while it is open, for an options area whose choices change what is saved.
    class SavePanel {
    public:
        virtual QString nameFieldValue() const = 0;
        virtual void setNameFieldValue(const QString& name) = 0;
        // The one type the panel offers from now on.
        virtual void setAllowedType(const QString& filterName, const QStringList& suffixes) = 0;

    protected:
        ~SavePanel() = default;
    };

    struct SaveRequest {
        QString title;
        QString nameFieldValue;
        QString filterName;
        QStringList allowedSuffixes;   // the first one is added to a name that has none of them
        // An options area shown under the panel while it is open (format, size, ...). The caller owns it;
        // the panel gives it back without a parent when it closes, so its choices can be read then.
        QWidget* options = nullptr;
        // Called with the panel once it is open; the panel is gone when `chooseSaveLocation` returns.
        std::function<void(SavePanel&)> opened;
        QString prompt;                // accept button text; empty keeps the default
    };

    virtual ~FilePanels() = default;

    // The chosen files in the panel's order; empty when the user cancelled.
    virtual QStringList chooseFiles(const OpenRequest& request) = 0;
    // The chosen path; none when the user cancelled.
    virtual std::optional<QString> chooseSaveLocation(const SaveRequest& request) = 0;
    // The same panel standing free beside the windows: returns at once and later hands the chosen path to
    // `chosen`, which is never called when the user cancels or once `context` is gone.
    virtual void chooseSaveLocationLater(const SaveRequest& request, QObject* context, std::function<void(const QString&)> chosen) = 0;
};

} // namespace vesk
