#include "editor/canvas/EditorWindow.h"

#include "editor/document/EditorDocument.h"

#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QStatusBar>

namespace vesk {

EditorWindow::EditorWindow(std::shared_ptr<EditorDocument> document, AppModel* model, bool show)
    : document_(std::move(document))
    , model_(model)
    , picture_(new QLabel)
    , subtitle_(new QLabel)
{
    setWindowTitle(document_->item().title);

    auto* scroll = new QScrollArea(this);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setWidget(picture_);
    setCentralWidget(scroll);
    subtitle_->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(subtitle_);
    connect(document_.get(), &EditorDocument::changed, this, &EditorWindow::refresh);
    refresh();

    centre(QSize(1180, 800));
    if (show) bringToFront();
}

QString EditorWindow::subtitle() const
{
    return QStringLiteral("Vesk · %1 × %2").arg(document_->base().width()).arg(document_->base().height());
}

void EditorWindow::refresh()
{
    picture_->setPixmap(QPixmap::fromImage(document_->base()));
    picture_->adjustSize();
    subtitle_->setText(subtitle());
}

} // namespace vesk
