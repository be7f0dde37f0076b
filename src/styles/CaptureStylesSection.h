#pragma once

#include "styles/SavedCaptureStyle.h"
#include "styles/StyleNameRequest.h"
#include "ui/EditorSection.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QGridLayout;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;

namespace vesk {

class CaptureStyleNameSheet;
class CaptureStyleTile;
class CaptureStyles;
class EditorDocument;
class PlainLabel;
class PullDownButton;

// The "Saved styles" block of the editor's inspector: the saved styles as tiles that apply them, their
// actions (rename, update from this screenshot, remove), and "Save current style…". The list belongs to
// the shared styles model and the look to the window's document; every outcome goes to the document's
// status line, except failures of naming, which the name sheet shows.
class CaptureStylesSection : public EditorSection {
    Q_OBJECT
public:
    static constexpr int shownTiles = 4;

    CaptureStylesSection(EditorDocument& doc, CaptureStyles& styles, QWidget* parent = nullptr);
    ~CaptureStylesSection() override;

    bool applying() const { return applying_; }
    const std::optional<StyleNameRequest>& naming() const { return naming_; }

    QList<CaptureStyleTile*> tiles() const { return tiles_; }
    PullDownButton* allStylesButton() const { return allStyles_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* retryButton() const { return retry_; }
    PlainLabel* errorLabel() const { return errorText_; }
    PlainLabel* emptyLabel() const { return emptyText_; }
    QProgressBar* spinner() const { return spinner_; }
    CaptureStyleNameSheet* nameSheet() const { return sheet_; }

    // A menu of the style's actions, as a tile's right click shows it; the caller owns it.
    QMenu* styleMenu(const SavedCaptureStyle& style, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void rebuildList();
    void addStyleActions(QMenu* menu, const SavedCaptureStyle& style);
    void presentSheet(StyleNameRequest request);

    void applyStyle(const SavedCaptureStyle& style);
    void updateStyle(const SavedCaptureStyle& style);
    void removeStyle(const SavedCaptureStyle& style);
    void saveCurrentStyle();
    QCoro::Task<> runApply(SavedCaptureStyle style, int revision, std::shared_ptr<bool> cancelled);
    QCoro::Task<> runUpdate(SavedCaptureStyle style, CapturePresentation look);
    QCoro::Task<> runRemove(SavedCaptureStyle style);
    QCoro::Task<> saveNamed(StyleNameRequest request, QString name);

    EditorDocument& doc_;
    CaptureStyles& styles_;
    std::optional<StyleNameRequest> naming_;
    bool applying_ = false;
    // The last apply's wish to stop; set when the section leaves the screen.
    std::shared_ptr<bool> applyCancelled_;

    PlainLabel* errorText_;
    QPushButton* retry_;
    PlainLabel* emptyText_;
    QWidget* listBlock_;
    QWidget* grid_;
    QGridLayout* gridLayout_;
    QList<CaptureStyleTile*> tiles_;
    PullDownButton* allStyles_;
    QPushButton* save_;
    QProgressBar* spinner_;
    CaptureStyleNameSheet* sheet_ = nullptr;
};

} // namespace vesk
