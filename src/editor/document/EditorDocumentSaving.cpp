// Saving and exporting of EditorDocument: the framed picture and the editable project back into the
// library, or the framed picture to a file of the user's choice.
#include "editor/document/EditorDocument.h"

#include "editor/document/EditorProject.h"
#include "editor/tools/ImageExporter.h"
#include "library/AppModel.h"
#include "library/Files.h"
#include "library/ImageTools.h"
#include "library/VeskError.h"

#include <QFileInfo>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace vesk {

namespace {

const QString renderFailure = QStringLiteral("Could not render this background. Choose another image or reduce the capture size.");

// Runs on the main thread from the event loop; the document may close while the dialog is open.
QCoro::Task<> exportTask(QPointer<EditorDocument> document, QImage picture, QString title, ImageExportOptions defaults)
{
    try {
        QCoro::Task<std::optional<QString>> presenting = ImageExporter::present(std::move(picture), std::move(title), defaults);
        const std::optional<QString> file = co_await presenting;
        if (document && file) document->setInfo(QStringLiteral("Exported %1.").arg(QFileInfo(*file).fileName()));
    } catch (const std::exception& error) {
        if (document) document->setInfo(describe(error));
    }
    if (document) document->setExporting(false);
}

} // namespace

bool EditorDocument::save(AppModel* model)
{
    if (m_processingPixels || m_importingBackground || m_exporting) {
        setInfo(QStringLiteral("Let the current edit or export finish before saving or closing."));
        return false;
    }
    if (m_tool == EditTool::crop) {
        setInfo(QStringLiteral("Apply or cancel the crop before saving or closing."));
        return false;
    }
    AppModel& library = model ? *model : AppModel::shared();
    try {
        const std::optional<QImage> framed = render(std::nullopt, 1, std::nullopt);
        if (!framed) throw VeskError(renderFailure);
        const QByteArray bytes = project().encode();

        // A project that could not be read when the editor opened is kept before this one replaces it.
        std::optional<QString> kept;
        const QString projectName = m_item.idText() + QStringLiteral(".vesk");
        if (m_refusedProject && Files::kind(Files::join(library.store().directory(), projectName)) == Files::Kind::Regular) {
            kept = library.store().keepRecoveryCopy(projectName);
        }
        const std::optional<QString> warning = library.updateImage(m_item, *framed, bytes);
        m_refusedProject.reset();
        QString sentence = warning.value_or(QStringLiteral("Saved to library. Your annotations remain editable."));
        if (kept) {
            const QString keptSentence = QStringLiteral("The editable project that could not be read was kept at %1.").arg(*kept);
            sentence += QLatin1Char(' ') + keptSentence;
            library.setStatus(keptSentence);
        }
        setInfo(sentence);
        return true;
    } catch (const std::exception& error) {
        // The reason carries its own advice ("Reopen Vesk before saving", "free disk space"); the editor's
        // choices (keep editing, export a copy) are beside it.
        setInfo(QStringLiteral("Could not save. ") + describe(error));
        return false;
    }
}

EditorProject EditorDocument::project() const
{
    EditorProject project;
    project.basePNG = ImageTools::png(m_base);
    if (m_customBackground) project.backgroundPNG = ImageTools::png(*m_customBackground);
    project.annotations = m_annotations;
    project.background = m_background;
    project.padding = m_padding;
    project.radius = m_radius;
    project.shadow = m_shadow;
    return project;
}

QString EditorDocument::keepInRecovery(AppModel* model)
{
    AppModel& library = model ? *model : AppModel::shared();
    const std::optional<QImage> framed = render(std::nullopt, 1, std::nullopt);
    if (!framed) throw VeskError(renderFailure);
    return library.store().keepUnsavedEdit({LibraryStore::Change::data(m_item.filename, ImageTools::png(*framed)),
                                            LibraryStore::Change::data(m_item.idText() + QStringLiteral(".vesk"), project().encode())});
}

void EditorDocument::exportImage()
{
    if (m_exporting) return;
    const std::optional<QImage> framed = render(std::nullopt, 1, std::nullopt);
    if (!framed) {
        setInfo(renderFailure);
        return;
    }
    setExporting(true);
    exportTask(this, *framed, m_item.title, AppModel::shared().exportOptions());
}

} // namespace vesk
