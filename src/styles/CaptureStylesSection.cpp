/*
 * Shows the saved styles in the editor as a grid of the latest ones, with a menu for the full list
 * and buttons to save or retry. The model's signals drive the display: a new list runs
 * rebuildList, and the other changes run refresh, which works out visibility and enabling afresh.
 * User actions start coroutines that await the model or, for applying, the repository directly,
 * and then report through the document's info text. Since the section or document may disappear
 * during a wait, those coroutines own their arguments and check guarded pointers or a shared flag
 * before going on.
 */
#include "styles/CaptureStylesSection.h"

#include "editor/document/EditorDocument.h"
#include "library/VeskError.h"
#include "styles/CaptureStyleNameSheet.h"
#include "styles/CaptureStyleRepository.h"
#include "styles/CaptureStyleTile.h"
#include "styles/CaptureStyles.h"
#include "ui/PlainLabel.h"
#include "ui/PlainText.h"
#include "ui/PullDownButton.h"
#include "ui/Symbols.h"

#include <QApplication>
#include <QGridLayout>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Uses the palette's placeholder colour, so the text follows the current theme.
PlainLabel* secondaryText(const QString& text, int pixels, QWidget* parent)
{
    auto* label = new PlainLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixels);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setMaximumLineCount(100); // wraps onto as many lines as it needs
    return label;
}

// A style's name as a menu title: an ampersand stays an ampersand instead of marking a shortcut key.
// Ends text editing in the key window, so a number being typed into a field is committed first.
void endTextEditing()
{
    if (QWidget* window = QApplication::activeWindow()) {
        if (QWidget* focus = window->focusWidget()) focus->clearFocus();
    }
}

} // namespace

CaptureStylesSection::CaptureStylesSection(EditorDocument& doc, CaptureStyles& styles, QWidget* parent)
    : EditorSection(QStringLiteral("Saved styles"), new QWidget, parent)
    , doc_(doc)
    , styles_(styles)
{
    QWidget* column = content();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    errorText_ = secondaryText({}, 11, column);
    retry_ = new QPushButton(QStringLiteral("Try again"), column);
    retry_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    emptyText_ = secondaryText(QStringLiteral("Save a background and frame to reuse on other screenshots."), 11, column);
    layout->addWidget(errorText_);
    layout->addWidget(retry_);
    layout->addWidget(emptyText_);

    listBlock_ = new QWidget(column);
    auto* listLayout = new QVBoxLayout(listBlock_);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(14);
    grid_ = new QWidget(listBlock_);
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    gridLayout_->setHorizontalSpacing(10);
    gridLayout_->setVerticalSpacing(12);
    gridLayout_->setColumnStretch(0, 1);
    gridLayout_->setColumnStretch(1, 1);
    gridLayout_->setColumnMinimumWidth(0, 10);
    gridLayout_->setColumnMinimumWidth(1, 10);
    listLayout->addWidget(grid_);
    allStyles_ = new PullDownButton({}, listBlock_);
    listLayout->addWidget(allStyles_, 0, Qt::AlignLeft);
    listLayout->addWidget(secondaryText(QStringLiteral("Right-click a style to rename or update it."), 10, listBlock_));
    layout->addWidget(listBlock_);

    save_ = new QPushButton(QStringLiteral("Save current style…"), column);
    Symbols::apply(save_, QStringLiteral("bookmark"));
    save_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(save_);

    spinner_ = new QProgressBar(column);
    // An empty range makes the bar show activity without a percentage.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(16, 16);
    layout->addWidget(spinner_, 0, Qt::AlignHCenter);

    connect(retry_, &QPushButton::clicked, this, [this] { styles_.load(); });
    connect(save_, &QPushButton::clicked, this, &CaptureStylesSection::saveCurrentStyle);
    connect(&styles_, &CaptureStyles::stylesChanged, this, &CaptureStylesSection::rebuildList);
    connect(&styles_, &CaptureStyles::busyChanged, this, &CaptureStylesSection::refresh);
    connect(&styles_, &CaptureStyles::loadErrorChanged, this, &CaptureStylesSection::refresh);
    connect(&doc_, &EditorDocument::importingBackgroundChanged, this, &CaptureStylesSection::refresh);
    // Comes last because it fills the grid and menu made above. It ends in refresh, which also
    // sets the first visibility of each part.
    rebuildList();
}

CaptureStylesSection::~CaptureStylesSection()
{
    // The flag is shared with the waiting runApply, so it can still be read after the section is
    // gone.
    if (applyCancelled_) *applyCancelled_ = true;
}

void CaptureStylesSection::showEvent(QShowEvent* event)
{
    EditorSection::showEvent(event);
    // Does nothing once the list is loaded; after a failed load, showing the section again is
    // another try.
    styles_.load();
}

void CaptureStylesSection::hideEvent(QHideEvent* event)
{
    EditorSection::hideEvent(event);
    // An apply still waiting for its style is abandoned: it changes and reports nothing.
    if (applyCancelled_) *applyCancelled_ = true;
    // The state is reset here because an abandoned runApply returns before its own clean-up;
    // otherwise the spinner would stay on.
    applyCancelled_.reset();
    applying_ = false;
    refresh();
}

// Matches tiles to the latest styles by position, reusing those that exist and adding or deleting
// only at the end. With six styles and four tiles, the list is cut at index 2 and the tiles show
// styles 2 to 5.
void CaptureStylesSection::rebuildList()
{
    const QList<SavedCaptureStyle>& styles = styles_.styles();
    // The grid shows the last four styles; the others are reached through "All styles".
    const QList<SavedCaptureStyle> shown = styles.mid(std::max<qsizetype>(0, styles.size() - shownTiles));
    while (tiles_.size() > shown.size()) delete tiles_.takeLast();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (i < tiles_.size()) {
            tiles_[i]->setSavedStyle(shown[i]);
            continue;
        }
        auto* tile = new CaptureStyleTile(shown[i], styles_, grid_);
        // The style is read from the tile at the moment of the click, because a reused tile may
        // have been given another style since it was connected.
        connect(tile, &CaptureStyleTile::clicked, this, [this, tile] { applyStyle(tile->savedStyle()); });
        connect(tile, &CaptureStyleTile::customContextMenuRequested, this, [this, tile](const QPoint& position) {
            QMenu* menu = styleMenu(tile->savedStyle(), tile);
            // popup returns at once, so the menu must outlive this handler; it deletes itself when
            // closed.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(tile->mapToGlobal(position));
        });
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Two tiles to a row: index 3 lands in row 1, column 1. Tiles are only removed from the
        // end, so the others keep their cells.
        gridLayout_->addWidget(tile, int(i / 2), int(i % 2));
        tiles_.append(tile);
    }

    QMenu* all = allStyles_->pullDownMenu();
    all->clear();
    allStyles_->setText(QStringLiteral("All styles (%1)").arg(styles.size()));
    // The menu is filled only when the grid cannot show every style. Its entries hold copies of
    // the styles, which stay current because each list change rebuilds them.
    if (styles.size() > shownTiles) {
        for (const SavedCaptureStyle& style : styles) {
            QMenu* submenu = all->addMenu(PlainText::label(style.name));
            submenu->addAction(QStringLiteral("Apply"), this, [this, style] { applyStyle(style); });
            addStyleActions(submenu, style);
        }
    }
    refresh();
}

// Works everything out from the current state, so it can be called at any time and in any order. A
// load error hides both the list and the hint for an empty list, and blocks saving until a load
// succeeds.
void CaptureStylesSection::refresh()
{
    const bool failed = styles_.loadError().has_value();
    const bool empty = styles_.styles().isEmpty();
    const bool working = styles_.busy() || applying_;
    errorText_->setText(styles_.loadError().value_or(QString()));
    errorText_->setVisible(failed);
    retry_->setVisible(failed);
    emptyText_->setVisible(!failed && empty);
    listBlock_->setVisible(!failed && !empty);
    allStyles_->setVisible(styles_.styles().size() > shownTiles);
    grid_->setEnabled(!working);
    allStyles_->setEnabled(!working);
    save_->setEnabled(!working && !doc_.importingBackground() && !failed);
    spinner_->setVisible(working);
}

QMenu* CaptureStylesSection::styleMenu(const SavedCaptureStyle& style, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    addStyleActions(menu, style);
    return menu;
}

// Each action holds its own copy of the style, so it does not depend on the model's list staying
// the same while the menu is open.
void CaptureStylesSection::addStyleActions(QMenu* menu, const SavedCaptureStyle& style)
{
    menu->addAction(QStringLiteral("Rename…"), this, [this, style] { presentSheet(StyleNameRequest{QUuid::createUuid(), style, std::nullopt}); });
    menu->addAction(QStringLiteral("Update from this screenshot"), this, [this, style] { updateStyle(style); });
    menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("Remove style"), this, [this, style] { removeStyle(style); });
    remove->setProperty("destructive", true);
}

void CaptureStylesSection::saveCurrentStyle()
{
    // Must come before the document's style is read, or a number still being typed would be
    // missing from what is saved.
    endTextEditing();
    presentSheet(StyleNameRequest{QUuid::createUuid(), std::nullopt, doc_.captureStyle()});
}

void CaptureStylesSection::presentSheet(StyleNameRequest request)
{
    naming_ = request;
    // The request is copied here and into naming_ before the next line moves it into the sheet.
    CaptureStyleNameSheet::Save save = [this, request](QString name) { return saveNamed(request, std::move(name)); };
    auto* sheet = new CaptureStyleNameSheet(std::move(request), std::move(save), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet_ = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // A sheet that closes after another has taken its place must not clear the newer one's
        // state.
        if (sheet_ != sheet) return;
        sheet_ = nullptr;
        naming_.reset();
    });
    sheet->open();
}

// Renames when the request carries a style and saves a new one otherwise. Nothing is caught here,
// so a refused name or a busy model reaches whoever awaits the task.
QCoro::Task<> CaptureStylesSection::saveNamed(StyleNameRequest request, QString name)
{
    QPointer<EditorDocument> doc(&doc_);
    if (request.style) {
        QCoro::Task<> renaming = styles_.rename(request.style->id, name);
        co_await std::move(renaming);
        if (doc) doc->setInfo(QStringLiteral("Renamed style to %1.").arg(name));
    } else {
        QCoro::Task<> saving = styles_.save(name, request.presentation.value_or(CapturePresentation{}), std::nullopt);
        co_await std::move(saving);
        if (doc) doc->setInfo(QStringLiteral("Saved style %1.").arg(name));
    }
}

void CaptureStylesSection::applyStyle(const SavedCaptureStyle& style)
{
    endTextEditing();
    // Remembered so that runApply can tell whether the image changed while the style was read: if
    // it is 7 now and 8 afterwards, the style is not applied and the user is asked to try again.
    const int revision = doc_.revision();
    applying_ = true;
    auto cancelled = std::make_shared<bool>(false);
    applyCancelled_ = cancelled;
    refresh();
    runApply(style, revision, std::move(cancelled));
}

// Reads the style's look, then applies it only if the section still exists and this run was not
// abandoned. If the section is hidden during the wait and a second apply is started, the first
// finds its own flag set and returns without touching the second.
QCoro::Task<> CaptureStylesSection::runApply(SavedCaptureStyle style, int revision, std::shared_ptr<bool> cancelled)
{
    QPointer<CaptureStylesSection> self(this);
    std::optional<CapturePresentation> look;
    QString failure;
    try {
        // Straight to the repository: applying is not one of the model's guarded operations.
        QCoro::Task<CapturePresentation> reading = styles_.repository().presentation(style.id);
        look = co_await std::move(reading);
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    // The pointer is tested first, and no member may be used before this line once the wait is
    // over.
    if (!self || *cancelled) co_return;
    if (!look) {
        doc_.setInfo(failure);
    } else if (doc_.revision() != revision) {
        doc_.setInfo(QStringLiteral("The image changed. Apply the style again."));
    } else {
        try {
            // An error is caught here so that the code below still ends the applying state.
            doc_.applyStyle(*look, style.name);
        } catch (const std::exception& error) {
            doc_.setInfo(describe(error));
        }
    }
    // A later apply may have started since this one was abandoned; its flag stays its own.
    if (applyCancelled_ == cancelled) {
        applying_ = false;
        refresh();
    }
}

void CaptureStylesSection::updateStyle(const SavedCaptureStyle& style)
{
    endTextEditing();
    // The look is taken at once, so edits made while the save runs are not part of it.
    runUpdate(style, doc_.captureStyle());
}

QCoro::Task<> CaptureStylesSection::runUpdate(SavedCaptureStyle style, CapturePresentation look)
{
    QPointer<EditorDocument> doc(&doc_);
    QString report;
    try {
        // Passing the style's id makes this an update: it keeps its place, and its unchanged name
        // does not count as a duplicate.
        QCoro::Task<> saving = styles_.save(style.name, std::move(look), style.id);
        co_await std::move(saving);
        report = QStringLiteral("Updated style %1.").arg(style.name);
    } catch (const std::exception& error) {
        report = describe(error);
    }
    if (doc) doc->setInfo(report);
}

void CaptureStylesSection::removeStyle(const SavedCaptureStyle& style)
{
    runRemove(style);
}

// Takes the style by value because a successful removal rebuilds the menus, which may destroy the
// copy the action held, while the report still needs the name. A refusal by a busy model is
// reported like any other failure.
QCoro::Task<> CaptureStylesSection::runRemove(SavedCaptureStyle style)
{
    QPointer<EditorDocument> doc(&doc_);
    QString report;
    try {
        QCoro::Task<> removing = styles_.remove(style.id);
        co_await std::move(removing);
        report = QStringLiteral("Removed style %1. Your screenshots are unchanged.").arg(style.name);
    } catch (const std::exception& error) {
        report = describe(error);
    }
    if (doc) doc->setInfo(report);
}

} // namespace vesk
