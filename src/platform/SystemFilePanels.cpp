#include "platform/SystemFilePanels.h"

#include "platform/WindowFit.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTreeView>

namespace vesk {

namespace {

QString nameFilter(const QString& name, const QStringList& suffixes)
{
    QStringList patterns;
    for (const QString& suffix : suffixes) patterns.append(QStringLiteral("*.") + suffix);
    return QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
}

// Save panels open where the last one saved, as long as that folder is there; first in Pictures.
QString& lastSaveFolder()
{
    static QString folder;
    return folder;
}

// Room for the file list's columns: the name takes what the size, type and date leave, and those three
// are as wide as their texts, so none of them shows cut short.
void giveColumnsRoom(QFileDialog& dialog)
{
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column) {
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
    }
}

// 860 × 540, or what the screen of the window that asked has room for. Called once the dialog holds all
// it shows.
void fitOnScreen(QFileDialog& dialog)
{
    WindowFit::centreOnAskingScreen(dialog, QSize(860, 540));
}

QString saveFolder()
{
    if (!lastSaveFolder().isEmpty() && QFileInfo(lastSaveFolder()).isDir()) return lastSaveFolder();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

// Qt's save dialog as the panel an options area may change while it is open. It keeps names to the allowed
// type: a name with another extension gets the first allowed one added before the dialog checks for an
// existing file.
class TypedSaveDialog : public QFileDialog, public FilePanels::SavePanel {
public:
    explicit TypedSaveDialog(const FilePanels::SaveRequest& request)
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        setWindowTitle(request.title);
        setDirectory(saveFolder());
        setAllowedType(request.filterName, request.allowedSuffixes);
        if (!request.prompt.isEmpty()) setLabelText(QFileDialog::Accept, request.prompt);
        selectFile(request.nameFieldValue);
        giveColumnsRoom(*this);
    }

    QString nameFieldValue() const override
    {
        const QLineEdit* field = nameField();
        return field ? field->text() : QString();
    }

    void setNameFieldValue(const QString& name) override
    {
        if (QLineEdit* field = nameField()) field->setText(name);
    }

    void setAllowedType(const QString& filterName, const QStringList& suffixes) override
    {
        suffixes_ = suffixes;
        setNameFilter(nameFilter(filterName, suffixes));
        setDefaultSuffix(suffixes.isEmpty() ? QString() : suffixes.first());
    }

    void accept() override
    {
        const QString name = nameFieldValue();
        const bool isFolder = !name.isEmpty() && QFileInfo(directory().filePath(name)).isDir();
        const QString suffix = QFileInfo(name).suffix().toLower();
        if (!name.isEmpty() && !isFolder && !suffix.isEmpty() && !suffixes_.isEmpty() && !suffixes_.contains(suffix)) {
            setNameFieldValue(name + QLatin1Char('.') + suffixes_.first());
        }
        QFileDialog::accept();
    }

private:
    QLineEdit* nameField() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

    QStringList suffixes_;
};

} // namespace

QStringList SystemFilePanels::chooseFiles(const OpenRequest& request)
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.multipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // Pictures are looked for where they are saved, not in the folder Vesk happened to start in.
    dialog.setDirectory(saveFolder());
    dialog.setNameFilter(nameFilter(request.filterName, request.allowedSuffixes));
    if (!request.prompt.isEmpty()) dialog.setLabelText(QFileDialog::Accept, request.prompt);
    giveColumnsRoom(dialog);
    if (!request.message.isEmpty()) {
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            auto* message = new QLabel(request.message, &dialog);
            message->setTextFormat(Qt::PlainText);
            message->setWordWrap(true);
            grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    fitOnScreen(dialog);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

std::optional<QString> SystemFilePanels::chooseSaveLocation(const SaveRequest& request)
{
    TypedSaveDialog dialog(request);
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (request.options && grid) grid->addWidget(request.options, grid->rowCount(), 0, 1, grid->columnCount());
    if (request.opened) request.opened(dialog);
    fitOnScreen(dialog);
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // The dialog would delete the options area with itself.
    if (request.options && grid) {
        grid->removeWidget(request.options);
        request.options->setParent(nullptr);
    }
    if (!accepted) return std::nullopt;
    const QString chosen = dialog.selectedFiles().first();
    lastSaveFolder() = QFileInfo(chosen).absolutePath();
    return chosen;
}

void SystemFilePanels::chooseSaveLocationLater(const SaveRequest& request, QObject* context, std::function<void(const QString&)> chosen)
{
    auto* dialog = new TypedSaveDialog(request);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::NonModal);
    fitOnScreen(*dialog);
    QObject::connect(dialog, &QFileDialog::fileSelected, context, [chosen = std::move(chosen)](const QString& path) {
        if (path.isEmpty()) return;
        lastSaveFolder() = QFileInfo(path).absolutePath();
        chosen(path);
    });
    dialog->show();
}

} // namespace vesk
