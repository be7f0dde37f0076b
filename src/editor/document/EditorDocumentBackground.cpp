// The custom framing background of EditorDocument: a picture file chosen by the user, loaded off the main
// thread.
#include "editor/document/EditorDocument.h"

#include "library/BackgroundImages.h"
#include "library/InBackground.h"
#include "library/VeskError.h"
#include "platform/FilePanels.h"
#include "platform/Platform.h"

#include <QPointer>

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
    QPointer<EditorDocument> self(this);
    QCoro::Task<QImage> loading = inBackground([path] { return BackgroundImages::load(path); });
    QImage picture;
    QString failure;
    try {
        picture = co_await std::move(loading);
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!self) co_return;
    if (failure.isEmpty()) {
        checkpoint();
        setCustomBackground(picture);
        setBackground(QStringLiteral("Custom image"));
        setInfo(QStringLiteral("Custom background added. Save keeps a copy in this capture."));
    } else {
        setInfo(failure);
    }
    setImportingBackground(false);
}

} // namespace vesk
