/*
 * Builds the strip of markup controls once and afterwards synchronises it with the document's tool
 * and the view state. A tool or menu click writes to one of those two objects; their signals then
 * run refresh, which sets symbols, selection and enabled state and opens or closes popovers to
 * match. Popovers are therefore not opened from the click handlers, and one that closes by itself
 * reports back through its closed signal so the state follows. Tools chosen on the bar, in a menu
 * or under More all go through chooseTool.
 */
#include "editor/views/MarkupToolbar.h"

#include "editor/document/EditorDocument.h"
#include "editor/views/EditorViewState.h"
#include "editor/views/MarkupFaceButton.h"
#include "pins/PinController.h"
#include "platform/Clipboard.h"
#include "platform/Platform.h"
#include "sharing/CloudModel.h"
#include "sharing/CloudShareButton.h"
#include "ui/Divider.h"
#include "ui/Popover.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vesk {

namespace {

constexpr int toolMenuWidth = 220;
constexpr int morePopoverWidth = 225;

QFrame* morePopoverDivider(QWidget* parent)
{
    QFrame* line = Divider::make(Qt::Horizontal, parent);
    line->setFixedHeight(1 + 2 * 6);
    return line;
}

QString upperCaseToolKey(EditTool tool)
{
    const std::optional<QString> key = EditTools::shortcut(tool);
    return key ? key->toUpper() : QString();
}

} // namespace

const QList<EditTool>& MarkupToolbar::shapesTools()
{
    static const QList<EditTool> tools{EditTool::rectangle, EditTool::ellipse, EditTool::line};
    return tools;
}

const QList<EditTool>& MarkupToolbar::coverTools()
{
    static const QList<EditTool> tools{EditTool::redact, EditTool::pixelate};
    return tools;
}

// None of these tools has a bar button, so toolButton returns null for them, and their clicks come
// from the More popover.
const QList<EditTool>& MarkupToolbar::moreTools()
{
    static const QList<EditTool> tools{EditTool::spotlight, EditTool::erase, EditTool::smartSelect, EditTool::ruler,
                                       EditTool::color};
    return tools;
}

QString MarkupToolbar::toolTip(EditTool tool)
{
    const QString key = upperCaseToolKey(tool);
    return key.isEmpty() ? EditTools::label(tool) : EditTools::label(tool) + QStringLiteral(" · ") + key;
}

// Any title other than Shapes is treated as Cover. With the ellipse current, Shapes gets the
// ellipse's symbol and Cover gets rectangle.fill; with the pen current, both show their fallbacks.
QString MarkupToolbar::menuSymbol(const QString& title, EditTool current)
{
    const bool shapes = title == shapesTitle;
    if ((shapes ? shapesTools() : coverTools()).contains(current)) return EditTools::symbol(current);
    return shapes ? QStringLiteral("square.on.circle") : QStringLiteral("rectangle.fill");
}

QString MarkupToolbar::rowTitle(EditTool tool)
{
    return tool == EditTool::redact ? QStringLiteral("Solid cover") : EditTools::label(tool);
}

MarkupToolbar::MarkupToolbar(EditorDocument& doc, EditorViewState& state, const QString& library, Actions actions,
                             QWidget* parent)
    : QWidget(parent)
    , doc_(doc)
    , state_(state)
    , actions_(std::move(actions))
{
    setObjectName(QStringLiteral("markupToolbar"));
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 7, 18, 7);
    row->setSpacing(5);

    // Each helper appends to the row, so the order of these calls is the order on the bar.
    addToolButton(EditTool::select, QStringLiteral("Select"));
    addSeparator();
    addToolButton(EditTool::arrow, {});
    addToolMenu(shapesTitle, shapesTools());
    addToolButton(EditTool::pen, {});
    addToolButton(EditTool::text, {});
    addToolButton(EditTool::highlight, {});
    addToolButton(EditTool::number, {});
    addSeparator();
    addToolMenu(coverTitle, coverTools());
    addToolButton(EditTool::crop, {});
    addToolButton(EditTool::magnify, QStringLiteral("Magnify"));

    more_ = new MarkupFaceButton(MarkupFaceButton::Face::bar, QStringLiteral("More"), QStringLiteral("ellipsis.circle"), this);
    more_->setObjectName(QStringLiteral("more"));
    more_->setDisclosure(true);
    more_->setToolTip(QStringLiteral("More tools and actions"));
    connect(more_, &QAbstractButton::clicked, this, [this] { state_.setMoreTools(!state_.moreTools()); });
    row->addWidget(more_);
    buildMorePopover();

    row->addSpacing(12);
    row->addStretch(1);

    // The share button renders the edited image exactly as pinning does.
    share_ = new CloudShareButton(CloudModel::shared(), doc_.item(), library,
                                  [&doc = doc_] { return doc.render(std::nullopt, 1, std::nullopt); }, this);
    share_->setObjectName(QStringLiteral("share"));
    share_->setFocusPolicy(Qt::TabFocus);
    row->addWidget(share_);

    canvas_ = new MarkupFaceButton(MarkupFaceButton::Face::bar, QStringLiteral("Canvas"), QStringLiteral("sidebar.right"), this);
    canvas_->setObjectName(QStringLiteral("canvas"));
    canvas_->setToolTip(QStringLiteral("Background, size and image transforms"));
    connect(canvas_, &QAbstractButton::clicked, this, [this] {
        state_.setShowDetails(false);
        state_.setShowInspector(!state_.showInspector());
    });
    row->addWidget(canvas_);

    connect(&doc_, &EditorDocument::toolChanged, this, &MarkupToolbar::refresh);
    connect(&state_, &EditorViewState::changed, this, &MarkupToolbar::refresh);
    // Brings the new widgets in line with the current state. It runs after all of them exist,
    // because refresh uses more_, share_, canvas_ and the popovers without null checks.
    refresh();
}

void MarkupToolbar::addSeparator()
{
    QFrame* line = Divider::make(Qt::Vertical, this);
    line->setFixedSize(1 + 2 * 5, 24);
    layout()->addWidget(line);
}

// An empty title falls back to the tool's label. The accessible name is the full label even where
// the bar shows a different title, and the toolButtons_ entry is what lets refresh select the
// button.
MarkupFaceButton* MarkupToolbar::addToolButton(EditTool tool, const QString& title)
{
    const QString shown = title.isEmpty() ? EditTools::label(tool) : title;
    auto* button = new MarkupFaceButton(MarkupFaceButton::Face::bar, shown, EditTools::symbol(tool), this);
    button->setObjectName(EditTools::rawValue(tool));
    button->setToolTip(toolTip(tool));
    button->setAccessibleName(EditTools::label(tool));
    connect(button, &QAbstractButton::clicked, this, [this, tool] { chooseTool(tool); });
    layout()->addWidget(button);
    toolButtons_[tool] = button;
    return button;
}

MarkupFaceButton* MarkupToolbar::addToolMenu(const QString& title, const QList<EditTool>& tools)
{
    auto* button = new MarkupFaceButton(MarkupFaceButton::Face::bar, title, menuSymbol(title, doc_.tool()), this);
    button->setObjectName(title.toLower());
    button->setDisclosure(true);
    // Names this menu as the open one. Since the state holds a single title, opening one menu
    // makes refresh close the other.
    connect(button, &QAbstractButton::clicked, this, [this, title] { state_.setToolPopover(title); });
    layout()->addWidget(button);

    auto* popover = new Popover(button);
    popover->setObjectName(title.toLower() + QStringLiteral("Menu"));
    popover->setContentsMargins(8, 8, 8, 8);
    popover->setFixedWidth(toolMenuWidth);
    auto* column = new QVBoxLayout(popover);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    // rows and tools run in parallel: refresh compares tools[index] to decide whether rows[index]
    // is selected, so the two lists must keep the same order and length.
    ToolMenu menu{button, popover, {}, tools};
    for (const EditTool tool : tools) {
        auto* rowButton = new MarkupFaceButton(MarkupFaceButton::Face::toolRow, rowTitle(tool), EditTools::symbol(tool), popover);
        rowButton->setObjectName(EditTools::rawValue(tool));
        rowButton->setKey(upperCaseToolKey(tool));
        connect(rowButton, &QAbstractButton::clicked, this, [this, tool] {
            state_.setToolPopover(std::nullopt);
            chooseTool(tool);
        });
        column->addWidget(rowButton);
        menu.rows.append(rowButton);
    }
    connect(popover, &Popover::closed, this, [this, title] {
        // The state is cleared only if it still names this menu. When the user goes from Shapes to
        // Cover, the state already says Cover by the time refresh closes Shapes, and clearing it
        // then would drop the menu just asked for.
        if (state_.toolPopover() == title) state_.setToolPopover(std::nullopt);
    });
    // Stored by value, so it has to wait until the loop has filled the rows.
    menus_[title] = menu;
    return button;
}

void MarkupToolbar::buildMorePopover()
{
    morePopover_ = new Popover(more_);
    morePopover_->setObjectName(QStringLiteral("moreMenu"));
    morePopover_->setContentsMargins(10, 10, 10, 10);
    morePopover_->setFixedWidth(morePopoverWidth);
    // addMoreRow appends through the popover's layout, so the layout must exist before the first
    // row.
    auto* column = new QVBoxLayout(morePopover_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    addMoreRow(QStringLiteral("Add image…"), QStringLiteral("photo.on.rectangle.angled"), [this] { doc_.chooseOverlay(); });
    addMoreRow(QStringLiteral("Paste image"), QStringLiteral("doc.on.clipboard"),
               [this] { doc_.pasteOverlay(Platform::clipboard().mimeData(), std::nullopt); });
    column->addWidget(morePopoverDivider(morePopover_));
    for (const EditTool tool : moreTools()) {
        addMoreRow(EditTools::label(tool), EditTools::symbol(tool), [this, tool] { chooseTool(tool); });
    }
    column->addWidget(morePopoverDivider(morePopover_));
    addMoreRow(QStringLiteral("Extract text / QR"), QStringLiteral("text.viewfinder"), [this] {
        if (actions_.recognizeText) actions_.recognizeText();
    });
    addMoreRow(QStringLiteral("Pin above windows"), QStringLiteral("pin"), [this] { pin(); });
    // Without this, a popover dismissed by other means would leave the flag set, and the next
    // click on More would clear it instead of opening.
    connect(morePopover_, &Popover::closed, this, [this] { state_.setMoreTools(false); });
}

void MarkupToolbar::addMoreRow(const QString& title, const QString& symbol, std::function<void()> action)
{
    auto* row = new MarkupFaceButton(MarkupFaceButton::Face::menuRow, title, symbol, morePopover_);
    // Clears the flag first, so the popover is no longer wanted by the time the action runs.
    connect(row, &QAbstractButton::clicked, this, [this, action = std::move(action)] {
        state_.setMoreTools(false);
        action();
    });
    morePopover_->layout()->addWidget(row);
    moreRows_.append(row);
}

// Typing ends before the tool changes, so that a text edit in progress is committed while the old
// tool is still selected. An empty callback is skipped.
void MarkupToolbar::chooseTool(EditTool tool)
{
    if (actions_.resignFocus) actions_.resignFocus();
    doc_.selectTool(tool);
}

void MarkupToolbar::pin()
{
    // A render that yields no image ends here: nothing is pinned and the status line keeps its
    // text.
    const std::optional<QImage> image = doc_.render(std::nullopt, 1, std::nullopt);
    if (!image) return;
    PinController& pins = PinController::shared();
    pins.pin(*image, doc_.item().title);
    // The message is read after the pin call, so that it describes this pin.
    doc_.setInfo(pins.state.message);
}

// Tools that live in a menu or in More, such as the rectangle, have no entry here and give null.
MarkupFaceButton* MarkupToolbar::toolButton(EditTool tool) const
{
    const auto found = toolButtons_.find(tool);
    return found == toolButtons_.end() ? nullptr : found->second;
}

MarkupFaceButton* MarkupToolbar::menuButton(const QString& title) const
{
    const auto found = menus_.find(title);
    return found == menus_.end() ? nullptr : found->second.button;
}

Popover* MarkupToolbar::menuPopover(const QString& title) const
{
    const auto found = menus_.find(title);
    return found == menus_.end() ? nullptr : found->second.popover;
}

QList<MarkupFaceButton*> MarkupToolbar::menuRows(const QString& title) const
{
    const auto found = menus_.find(title);
    return found == menus_.end() ? QList<MarkupFaceButton*>() : found->second.rows;
}

// Acts only when the wanted and the actual state differ, so repeated calls have no further effect.
// While the anchor is not visible there is nothing to place the popover under; the request stays
// in the state and a later refresh can honour it.
void MarkupToolbar::syncPopover(Popover* popover, QWidget* anchor, bool open)
{
    if (open && !popover->isVisible() && anchor->isVisible()) popover->showBelow(anchor);
    else if (!open && popover->isVisible()) popover->close();
}

void MarkupToolbar::refresh()
{
    const EditTool tool = doc_.tool();
    for (const auto& [buttonTool, button] : toolButtons_) button->setSelected(buttonTool == tool);
    for (const auto& [title, menu] : menus_) {
        menu.button->setSymbol(menuSymbol(title, tool));
        menu.button->setSelected(menu.tools.contains(tool));
        for (qsizetype index = 0; index < menu.rows.size(); ++index) menu.rows[index]->setSelected(menu.tools[index] == tool);
    }
    // Crop has its own way out (another tool); the actions on the whole image wait until it is applied.
    const bool cropping = tool == EditTool::crop;
    more_->setEnabled(!cropping);
    share_->setEnabled(!cropping);
    canvas_->setEnabled(!cropping);
    canvas_->setSelected(state_.showInspector() && !state_.showDetails());

    // Popovers come last: closing one can run its closed handler, which writes to the state and
    // may lead back into refresh, and by then the buttons are already up to date.
    for (const auto& [title, menu] : menus_) syncPopover(menu.popover, menu.button, state_.toolPopover() == title);
    syncPopover(morePopover_, more_, state_.moreTools());
}

} // namespace vesk
