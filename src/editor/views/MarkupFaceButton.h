#pragma once

#include <QToolButton>

class QLabel;

namespace vesk {

// A button of the markup toolbar or of its popovers, drawn with the markup button look: on the bar the
// symbol (with an optional chevron) above a small title, in a popover a row of symbol, title, key and the
// current tool's checkmark. It carries the selected state for assistive tools as a checked state that
// clicks never flip: only `setSelected` changes it.
class MarkupFaceButton : public QToolButton {
    Q_OBJECT
public:
    enum class Face {
        bar,     // symbol over title, at least 43 wide plus padding, 48 high
        toolRow, // a tool-menu row, 34 high, with the tool's key and the checkmark of the current tool
        menuRow, // a More row, 33 high
    };

    MarkupFaceButton(Face face, const QString& title, const QString& symbol, QWidget* parent = nullptr);

    QString title() const;
    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    // The chevron after the symbol of a bar button that opens a popover.
    void setDisclosure(bool shown);
    // The key shown at the end of a tool-menu row; empty for none.
    void setKey(const QString& key);
    QString key() const;
    bool selected() const { return isChecked(); }
    void setSelected(bool selected);
    // Whether a tool-menu row shows its checkmark.
    bool checkmarkShown() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void nextCheckState() override {}
    void changeEvent(QEvent* event) override;

private:
    void retint();

    const Face face_;
    QString symbol_;
    QLabel* icon_;
    QLabel* chevron_ = nullptr;
    QLabel* title_;
    QLabel* key_ = nullptr;
    QLabel* checkmark_ = nullptr;
};

} // namespace vesk
