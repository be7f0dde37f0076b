#pragma once

#include "editor/document/EditTool.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>

namespace vesk {

class CloudShareButton;
class EditorDocument;
class EditorViewState;
class MarkupFaceButton;
class Popover;

// The strip at the top of the editor: the tool buttons, the Shapes and Cover menus, the More popover with
// the image actions, text recognition and pinning, the share button and the Canvas button that opens the
// inspector. It keeps no state: which popover is open lives in the view state, and every choice is one
// document operation after the window's typing has ended.
class MarkupToolbar : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        // Ends typing in the key window, so an inline text edit commits.
        std::function<void()> resignFocus;
        // Starts the recognition of the edited image and returns at once.
        std::function<void()> recognizeText;
    };

    // `library` is the library folder holding the capture's file; `doc` and `state` outlive the bar.
    MarkupToolbar(EditorDocument& doc, EditorViewState& state, const QString& library, Actions actions,
                  QWidget* parent = nullptr);

    static inline const QString shapesTitle = QStringLiteral("Shapes");
    static inline const QString coverTitle = QStringLiteral("Cover");
    static const QList<EditTool>& shapesTools();
    static const QList<EditTool>& coverTools();
    static const QList<EditTool>& moreTools();
    // The tool's label, then " · " and its key in upper case when it has one.
    static QString toolTip(EditTool tool);
    // A menu shows the current tool's symbol while that tool is one of its own, else its fallback.
    static QString menuSymbol(const QString& title, EditTool current);
    // The row title of a tool in a tool menu.
    static QString rowTitle(EditTool tool);

    // The bar button of a tool that has one.
    MarkupFaceButton* toolButton(EditTool tool) const;
    // "Shapes" or "Cover".
    MarkupFaceButton* menuButton(const QString& title) const;
    Popover* menuPopover(const QString& title) const;
    // The rows of a tool menu, in list order.
    QList<MarkupFaceButton*> menuRows(const QString& title) const;
    MarkupFaceButton* moreButton() const { return more_; }
    Popover* morePopover() const { return morePopover_; }
    // The More popover's rows, in order.
    QList<MarkupFaceButton*> moreRows() const { return moreRows_; }
    CloudShareButton* shareButton() const { return share_; }
    MarkupFaceButton* canvasButton() const { return canvas_; }

    // Renders the edited image, pins it above other windows and reports the pin's outcome in the status line.
    void pin();
    void refresh();

private:
    void chooseTool(EditTool tool);
    MarkupFaceButton* addToolButton(EditTool tool, const QString& title);
    MarkupFaceButton* addToolMenu(const QString& title, const QList<EditTool>& tools);
    void buildMorePopover();
    void addMoreRow(const QString& title, const QString& symbol, std::function<void()> action);
    void addSeparator();
    void syncPopover(Popover* popover, QWidget* anchor, bool open);

    EditorDocument& doc_;
    EditorViewState& state_;
    Actions actions_;
    std::map<EditTool, MarkupFaceButton*> toolButtons_;
    struct ToolMenu {
        MarkupFaceButton* button;
        Popover* popover;
        QList<MarkupFaceButton*> rows;
        QList<EditTool> tools;
    };
    std::map<QString, ToolMenu> menus_;
    MarkupFaceButton* more_ = nullptr;
    Popover* morePopover_ = nullptr;
    QList<MarkupFaceButton*> moreRows_;
    CloudShareButton* share_ = nullptr;
    MarkupFaceButton* canvas_ = nullptr;
};

} // namespace vesk
