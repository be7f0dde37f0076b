#pragma once

#include "editor/document/Ink.h"

#include <QList>
#include <QUuid>
#include <QWidget>

#include <optional>

class QAbstractButton;

namespace vesk {

class EditorDocument;
class RefreshCoalescer;

// The row of colour swatches and the custom colour well with which the editor's ink is chosen. A choice
// recolours the selected mark when there is one and always becomes the ink for new marks. A swatch wears
// its ring while its colour, in the window's look, equals the current ink exactly.
class ColorPalette : public QWidget {
    Q_OBJECT
public:
    explicit ColorPalette(EditorDocument& doc, QWidget* parent = nullptr);

    // The selected mark's ink, else the ink for new marks.
    static Ink currentInk(const EditorDocument& doc);

    // One per palette colour, in the palette's order; each is named after its colour.
    const QList<QAbstractButton*>& swatches() const { return swatches_; }
    QAbstractButton* colorWell() const { return well_; }

    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    void choose(int index);
    void openPanel();
    void applyPicked(const QColor& colour);

    // The colour panel's picks since the last undo step they took: a drag through the panel reports many
    // colours, and they all belong to that one step while nothing else touched the document.
    struct PickRun {
        int revision;
        std::optional<QUuid> selection;
    };

    EditorDocument& doc_;
    QList<QAbstractButton*> swatches_;
    QAbstractButton* well_;
    RefreshCoalescer* refresher_;
    std::optional<PickRun> pickRun_;
};

} // namespace vesk
