// The custom framing background of EditorDocument: a picture file chosen by the user, loaded off the main
// thread.
#include "editor/document/EditorDocument.h"

#include "library/BackgroundImages.h"
#include "library/LaterResult.h"
#include "library/VeskError.h"
#include "platform/FilePanels.h"
#include "platform/Platform.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <variant>

namespace vesk {

void EditorDocument::chooseBackground()
{
    if (m_importingBackground) return;
    const QStringList chosen = Platform::filePanels().chooseFiles(FilePanels::OpenRequest::picture(QStringLiteral("Use background"), QString()));
    if (chosen.isEmpty()) return;
    setImportingBackground(true);
    loadBackground(chosen.first());
}

// No staleness test: the picture is applied whenever it arrives, after whatever edits were made meanwhile.
QCoro::Task<> EditorDocument::loadBackground(QString path)
{
    using Loaded = std::variant<QImage, QString>;
    const QFuture<Loaded> load = QtConcurrent::run([path]() -> Loaded {
        try {
            return BackgroundImages::load(path);
        } catch (const std::exception& error) {
            return describe(error);
        }
    });
    QPointer<EditorDocument> self(this);
    QCoro::Task<Loaded> waiting = laterResult(load);
    const Loaded loaded = co_await std::move(waiting);
    if (!self) co_return;
    if (const auto* picture = std::get_if<QImage>(&loaded)) {
        checkpoint();
        setCustomBackground(*picture);
        setBackground(QStringLiteral("Custom image"));
        setInfo(QStringLiteral("Custom background added. Save keeps a copy in this capture."));
    } else {
        setInfo(std::get<QString>(loaded));
    }
    setImportingBackground(false);
}

} // namespace vesk
