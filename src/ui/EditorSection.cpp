/*
 * Stacks a title above a content widget supplied by the caller.
 */
#include "ui/EditorSection.h"

#include "ui/PlainLabel.h"

#include <QVBoxLayout>

namespace vesk {

EditorSection::EditorSection(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , title_(new PlainLabel(title, this))
    , content_(content)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    QFont font = title_->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    title_->setFont(font);
    layout->addWidget(title_);
    // The section owns the content from here on and deletes it with itself. The content is
    // dereferenced unchecked, so it must not be null.
    content_->setParent(this);
    layout->addWidget(content_);
}

} // namespace vesk
