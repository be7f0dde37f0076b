#include "platform/SystemFilePanels.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

namespace vesk {

namespace {

QString nameFilter(const QString& name, const QStringList& suffixes)
{
    QStringList patterns;
    for (const QString& suffix : suffixes) patterns.append(QStringLiteral("*.") + suffix);
    return QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
}

} // namespace

QStringList SystemFilePanels::chooseFiles(const OpenRequest& request)
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.multipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilter(nameFilter(request.filterName, request.allowedSuffixes));
    if (!request.prompt.isEmpty()) dialog.setLabelText(QFileDialog::Accept, request.prompt);
    if (!request.message.isEmpty()) {
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            auto* message = new QLabel(request.message, &dialog);
            message->setTextFormat(Qt::PlainText);
            message->setWordWrap(true);
            grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

std::optional<QString> SystemFilePanels::chooseSaveLocation(const SaveRequest& request)
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowTitle(request.title);
    dialog.setNameFilter(nameFilter(request.filterName, request.allowedSuffixes));
    if (!request.allowedSuffixes.isEmpty()) dialog.setDefaultSuffix(request.allowedSuffixes.first());
    dialog.selectFile(request.nameFieldValue);
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (request.options && grid) grid->addWidget(request.options, grid->rowCount(), 0, 1, grid->columnCount());
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // The dialog would delete the options area with itself.
    if (request.options && grid) {
        grid->removeWidget(request.options);
        request.options->setParent(nullptr);
    }
    if (!accepted) return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace vesk
