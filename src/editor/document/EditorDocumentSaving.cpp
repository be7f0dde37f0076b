// Saving and exporting of EditorDocument: the framed picture and the editable project back into the
// library, or the framed picture to a file of the user's choice.
#include "editor/document/EditorDocument.h"

#include "editor/document/EditorProject.h"
#include "editor/tools/ImageExporter.h"
#include "library/AppModel.h"
#include "library/Files.h"
#include "library/ImageTools.h"
#include "library/InBackground.h"
#include "library/VeskError.h"

#include <QFileInfo>
#include <QPointer>

#include <utility>

#include <qcoro/qcorotask.h>

namespace vesk {

namespace {

const QString renderFailure = QStringLiteral("Could not render this background. Choose another image or reduce the capture size.");

std::optional<FileIdentity> identityOf(const QString& path)
{
    try {
        return FileIdentity::of(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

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

std::optional<QString> EditorDocument::saveRefusal() const
{
    if (m_processingPixels || m_importingBackground || m_exporting || m_saving) {
        return QStringLiteral("Let the current edit or export finish before saving or closing.");
    }
    if (m_tool == EditTool::crop) return QStringLiteral("Apply or cancel the crop before saving or closing.");
    return std::nullopt;
}

QCoro::Task<bool> EditorDocument::save(AppModel* model)
{
    if (const std::optional<QString> refusal = saveRefusal()) {
        setInfo(*refusal);
        co_return false;
    }
    AppModel& library = model ? *model : AppModel::shared();
    const QString saved = QStringLiteral("Saved to library. Your annotations remain editable.");
    const ContentKey key = ContentKey::of(content());
    if (key == m_savedKey) {
        setInfo(saved);
        co_return true;
    }
    setSaving(true);
    const QPointer<EditorDocument> self(this);
    const CaptureItem item = m_item;
    try {
        // The framed picture and the project are encoded side by side; each holds its own share of the content.
        auto framing = [content = content()] {
            const std::optional<QImage> framed = framedPicture(content);
            if (!framed) throw VeskError(renderFailure);
            return std::pair{framed->size(), ImageTools::png(*framed)};
        };
        auto keeping = [content = content()] { return project(content).encode(); };
        QCoro::Task<std::pair<QSize, QByteArray>> rendering = inBackground(std::move(framing), &fileThreads());
        QCoro::Task<QByteArray> encoding = inBackground(std::move(keeping), &fileThreads());
        std::pair<QSize, QByteArray> picture = co_await std::move(rendering);
        QByteArray project = co_await std::move(encoding);
        if (!self) co_return false;
        // Another program's picture in the capture's place is never overwritten, as the recording editor does;
        // a capture no longer there is the library's to refuse.
        const QString imagePath = Files::join(library.store().directory(), item.filename);
        const std::optional<FileIdentity> current = identityOf(imagePath);
        if (m_imageIdentity && current && current != m_imageIdentity) throw VeskError(imageChangedSentence());

        // A project that could not be read when the editor opened is kept before this one replaces it.
        std::optional<QString> kept;
        const QString projectName = item.idText() + QStringLiteral(".vesk");
        if (m_refusedProject && Files::kind(Files::join(library.store().directory(), projectName)) == Files::Kind::Regular) {
            kept = library.store().keepRecoveryCopy(projectName);
        }
        QCoro::Task<std::optional<QString>> writing = library.updateImage(item, picture.first, std::move(picture.second), std::move(project));
        const std::optional<QString> warning = co_await std::move(writing);
        if (!self) co_return false;
        m_imageIdentity = identityOf(imagePath);
        m_refusedProject.reset();
        m_savedKey = key;
        QString sentence = warning.value_or(saved);
        if (kept) {
            const QString keptSentence = QStringLiteral("The editable project that could not be read was kept at %1.").arg(*kept);
            sentence += QLatin1Char(' ') + keptSentence;
            library.setStatus(keptSentence);
        }
        setInfo(sentence);
        setSaving(false);
        co_return true;
    } catch (const std::exception& error) {
        if (!self) co_return false;
        // The reason carries its own advice ("Reopen Vesk before saving", "free disk space"); the editor's
        // choices (keep editing, export a copy) are beside it.
        setInfo(QStringLiteral("Could not save. ") + describe(error));
        setSaving(false);
        co_return false;
    }
}

QString EditorDocument::imageChangedSentence()
{
    return QStringLiteral("This screenshot changed outside Vesk while it was open. Export a copy to keep these edits, "
                          "or reopen the screenshot to edit the new picture.");
}

EditorProject EditorDocument::project(const Content& content)
{
    EditorProject project;
    project.basePNG = ImageTools::png(content.base);
    if (content.framing.customImage) project.backgroundPNG = ImageTools::png(*content.framing.customImage);
    project.annotations = content.annotations;
    project.background = content.framing.background;
    project.padding = content.framing.padding;
    project.radius = content.framing.radius;
    project.shadow = content.framing.shadow;
    return project;
}

QString EditorDocument::keepInRecovery(AppModel* model)
{
    AppModel& library = model ? *model : AppModel::shared();
    const std::optional<QImage> framed = render(std::nullopt, 1, std::nullopt);
    if (!framed) throw VeskError(renderFailure);
    return library.store().keepUnsavedEdit({LibraryStore::Change::data(m_item.filename, ImageTools::png(*framed)),
                                            LibraryStore::Change::data(m_item.idText() + QStringLiteral(".vesk"), project(content()).encode())});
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
