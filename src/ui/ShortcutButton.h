#pragma once

#include "ui/CaptureShortcut.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QList>
#include <QRectF>

#include <functional>
#include <optional>

namespace vesk {

// Shows a combination as key caps; a click makes it listen, and the next key press with Ctrl, Super or
// Alt becomes the new combination, handed to `changed`. Escape, or the focus moving away, keeps the old
// one. While it listens, the owner suspends every global hot key (`listeningStarted` / `listeningEnded`)
// and the button holds the keyboard, so the press reaches the button.
class ShortcutButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ShortcutButton(QWidget* parent = nullptr);

    std::function<void(const CaptureShortcut&)> changed;

    // The combination shown when not listening; the button never changes it itself.
    void setShortcut(const std::optional<CaptureShortcut>& shortcut);
    const std::optional<CaptureShortcut>& shortcut() const { return shortcut_; }
    bool listening() const { return listening_; }
    const std::optional<QString>& hint() const { return hint_; }

    void startListening();
    // What assistive technology reads: the hint or "Press shortcut" while listening, else the keys or
    // "Not assigned".
    QString accessibleValue() const;

    // The key caps of a combination, centred in the bounds: each as wide as its text plus 10, at least
    // 22, and 22 high, 4 apart.
    static QList<QRectF> keyCaps(const QStringList& keys, const QFontMetricsF& metrics, QSizeF bounds);

Q_SIGNALS:
    void listeningStarted();
    // After `changed`, when a combination was recorded.
    void listeningEnded();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void stopListening();

    std::optional<CaptureShortcut> shortcut_;
    bool listening_ = false;
    std::optional<QString> hint_;
};

} // namespace vesk
