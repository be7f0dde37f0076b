/*
 * Lays out a heading, a read-only text box and a copy button, top to bottom. The box shows the
 * text as passed through PlainText::shown, while copying uses the stored original, so what is
 * displayed does not alter what reaches the clipboard.
 */
#include "capture/RecognizedTextView.h"

#include "platform/Clipboard.h"
#include "platform/Platform.h"
#include "ui/PlainText.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace vesk {

RecognizedTextView::RecognizedTextView(QString text, QWidget* parent)
    : QWidget(parent)
    , text_(std::move(text))
    , textView_(new QPlainTextEdit(this))
    , copyButton_(new QPushButton(QStringLiteral("Copy text"), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(20);

    auto* heading = new QLabel(QStringLiteral("Text recognized on your computer"), this);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    heading->setFont(font);
    layout->addWidget(heading);

    // Outside text: shown as it is, never interpreted.
    textView_->setPlainText(PlainText::shown(text_));
    textView_->setReadOnly(true);
    // Must follow setReadOnly, which resets these flags and leaves only mouse selection; this adds
    // the keyboard.
    textView_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(textView_, 1);

    copyButton_->setDefault(true);
    layout->addWidget(copyButton_, 0, Qt::AlignLeft);
    connect(copyButton_, &QPushButton::clicked, this, [this] { Platform::clipboard().setText(text_); });
    setMinimumSize(500, 340);
    // Escape closes the window, as Ctrl+W does, wherever the focus is in it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // window() is the top-level widget around this view, so Escape closes that and not just the
    // view.
    connect(escape, &QShortcut::activated, this, [this] { window()->close(); });
}

} // namespace vesk
