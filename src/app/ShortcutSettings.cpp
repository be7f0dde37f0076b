/*
 * Builds one row per capture action and keeps all rows showing what the ShortcutManager holds.
 * User input goes to the manager through change() or the restore button, and nothing is written to
 * the rows directly: the manager's signals lead to refresh(), which reads every value back.
 * messageRow_ decides where the manager's single message appears, under the row changed last or at
 * the foot of the page, so it has to be set before the manager is called.
 */
#include "app/ShortcutSettings.h"

#include "app/ShortcutManager.h"
#include "ui/ShortcutButton.h"
#include "ui/Symbols.h"
#include "ui/VeskButtonStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

ShortcutSettings::ShortcutSettings(ShortcutManager& shortcuts, QWidget* parent)
    : QWidget(parent)
    , shortcuts_(shortcuts)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    for (const CaptureAction action : allCaptureActions()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        auto* name = new QLabel(title(action), this);
        QFont font = name->font();
        font.setPixelSize(12);
        name->setFont(font);
        // One line: the name takes the room the recorder leaves, never a narrow column that wraps.
        name->setMinimumWidth(name->sizeHint().width());
        row->addWidget(name, 1);
        // The row's spacing is 14, so this adds -2 and leaves 12 pixels between the name and the
        // recorder; the remove button keeps the full 14.
        row->addSpacing(12 - row->spacing());

        auto* recorder = new ShortcutButton(this);
        // The global hot keys are released while the recorder listens and registered again when it
        // stops, so each start needs its matching end.
        connect(recorder, &ShortcutButton::listeningStarted, &shortcuts_, &ShortcutManager::beginRecording);
        connect(recorder, &ShortcutButton::listeningEnded, &shortcuts_, &ShortcutManager::endRecording);
        recorder->setFixedSize(164, 34);
        recorder->setAccessibleName(QStringLiteral("Shortcut for ") + title(action));
        recorder->changed = [this, action](const CaptureShortcut& shortcut) { change(action, shortcut); };
        row->addWidget(recorder);

        auto* remove = new QToolButton(this);
        remove->setAutoRaise(true);
        remove->setFixedSize(20, 28);
        remove->setIcon(Symbols::icon(QStringLiteral("xmark.circle")));
        remove->setIconSize(QSize(14, 14));
        remove->setAccessibleName(QStringLiteral("Remove shortcut for ") + title(action));
        remove->setToolTip(QStringLiteral("Remove shortcut"));
        // An unassigned row keeps the button's room but shows nothing there.
        QSizePolicy policy = remove->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        remove->setSizePolicy(policy);
        connect(remove, &QToolButton::clicked, this, [this, action] { change(action, std::nullopt); });
        row->addWidget(remove);

        layout->addLayout(row);
        // The answer to a change of this row shows right under it, where the user is looking.
        QLabel* answer = makeMessageLabel(this);
        // A hidden label takes no room in the layout, so a row without an answer stays one line
        // high.
        answer->hide();
        layout->addWidget(answer);
        rows_[action] = Row{recorder, remove, answer};
    }

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    layout->addSpacing(2);
    layout->addWidget(divider);

    message_ = makeMessageLabel(this);
    layout->addWidget(message_);

    restore_ = new QPushButton(QStringLiteral("Restore defaults"), this);
    VeskButtonStyle::apply(restore_, VeskButtonStyle::Kind::secondary);
    connect(restore_, &QPushButton::clicked, this, [this] {
        // Cleared first, because restoreDefaults() signals while it runs and each signal calls
        // refresh(): the messages then go to the page's label and not to the row changed before.
        messageRow_.reset();
        shortcuts_.restoreDefaults();
    });
    layout->addWidget(restore_, 0, Qt::AlignLeft);

    // Both signals are needed: a refused change sends only messageChanged, and an accepted one
    // sends valuesChanged while the manager still has its previous message.
    connect(&shortcuts_, &ShortcutManager::valuesChanged, this, &ShortcutSettings::refresh);
    connect(&shortcuts_, &ShortcutManager::messageChanged, this, &ShortcutSettings::refresh);
    refresh();
}

QLabel* ShortcutSettings::makeMessageLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // The message can carry the text of a storage error, which is to appear as it is, without
    // being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont caption = label->font();
    caption.setPixelSize(10);
    label->setFont(caption);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

void ShortcutSettings::change(CaptureAction action, const std::optional<CaptureShortcut>& shortcut)
{
    // Set before the call, since set() signals before it returns and refresh() must already know
    // which row is being answered.
    messageRow_ = action;
    shortcuts_.set(action, shortcut);
    // The same sentence again changes no message, but it now answers this row.
    refresh();
}

void ShortcutSettings::refresh()
{
    const QString message = shortcuts_.message();
    for (const auto& [action, row] : rows_) {
        const auto shortcut = shortcuts_.value(action);
        // Read back from the manager, so after a refused change the recorder returns to the
        // combination that is still assigned.
        row.recorder->setShortcut(shortcut);
        row.remove->setEnabled(shortcut.has_value());
        row.remove->setVisible(shortcut.has_value());
        const bool answers = messageRow_ == action && !message.isEmpty();
        row.message->setText(answers ? message : QString());
        row.message->setVisible(answers);
    }
    // The message shows in one place only: once a row owns it, the page's label is emptied.
    message_->setText(messageRow_ ? QString() : message);
}

} // namespace vesk
