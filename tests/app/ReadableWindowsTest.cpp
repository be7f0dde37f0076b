// Every window and panel of Vesk, in the light and the dark look at its default size: each shown text is
// whole, readable against what is painted behind it, no menu or button shows a mnemonic marker, and every
// control the Tab key reaches shows its focus.
#include "app/ShellTest.h"

#include "app/RecordingPanel.h"
#include "capture/SelectionView.h"
#include "capture/allinone/UnifiedCaptureModel.h"
#include "capture/allinone/UnifiedCaptureToolbar.h"
#include "capture/scrolling/ScrollingCapture.h"
#include "capture/scrolling/ScrollingControls.h"
#include "editor/canvas/EditorWindow.h"
#include "editor/document/EditorDocument.h"
#include "editor/tools/ExportOptionsView.h"
#include "editor/tools/ExportSelection.h"
#include "editor/views/EditorView.h"
#include "editor/views/EditorViewState.h"
#include "pins/PinController.h"
#include "pins/PinPanel.h"
#include "pins/PinnedView.h"
#include "platform/MessageBoxAlerts.h"
#include "platform/SystemFilePanels.h"
#include "quickaccess/QuickAccessController.h"
#include "quickaccess/QuickAccessPanel.h"
#include "recording/views/RecordingWindowChooser.h"
#include "support/AwaitTask.h"
#include "support/Contrast.h"
#include "support/FakeScreen.h"
#include "support/FocusVisibility.h"
#include "support/MediaFixture.h"
#include "support/WidgetPath.h"
#include "ui/AppInterface.h"
#include "ui/Brand.h"
#include "ui/PlainLabel.h"
#include "ui/Popover.h"
#include "ui/PullDownButton.h"
#include "ui/VeskWindow.h"
#include "videoeditor/model/VideoEditorModel.h"
#include "videoeditor/views/RecordingEditorWindow.h"
#include "videoeditor/views/VideoEditorView.h"
#include "windows/CaptureCard.h"
#include "windows/LibraryView.h"
#include "windows/SettingsView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEnterEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

using namespace vesk;
using vesk::test::contrast;

// Named, so that its helpers stay apart from the other files of the test program's unity build.
namespace readable {

// One flat opaque colour is enough for a capture here. The checks judge the texts and controls
// around a picture, and a flat picture keeps its own detail out of the colours that are measured.
QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(0x3c, 0x8d, 0xbc));
    return image;
}

// Turns the escaped "&&" into the single "&" that is drawn, so "Save && close" is measured as
// "Save & close". A lone "&" stays in the text and still counts towards the measured width.
QString withoutMnemonics(const QString& text)
{
    return QString(text).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// A lone "&" is a mnemonic marker: Qt hides it and underlines the next character.
bool showsMnemonic(const QString& text)
{
    // Escaped pairs go first, so that what is left can only be a marker: "Cut && paste" passes,
    // "&File" does not.
    return QString(text).remove(QStringLiteral("&&")).contains(QLatin1Char('&'));
}

// A button's "&" before anything but a letter was meant as a character: the label reads garbled.
bool garbled(const QString& text)
{
    const QString plain = QString(text).remove(QStringLiteral("&&"));
    // Looks at each lone "&" in turn. In "R&D" a letter follows and the text passes. In "Save &
    // close" a space follows, and in "Save &" nothing does, so both count as garbled.
    for (qsizetype at = plain.indexOf(QLatin1Char('&')); at >= 0; at = plain.indexOf(QLatin1Char('&'), at + 1)) {
        if (at + 1 >= plain.size() || !plain.at(at + 1).isLetterOrNumber()) return true;
    }
    return false;
}

// Reduces a rich-text tool tip to the words it shows, so that it can be compared with a label's
// plain text. A plain tip comes back as it is.
QString plainToolTip(const QString& tip)
{
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// What a widget shows as text, where the text should fit, and whether it fits there.
struct ShownText {
    QString text;
    // faultsOf() takes its colour sample from this rectangle, so it should hold the text and as
    // little else as possible.
    QRect room; // in the widget
    // Stays true for text views and fields, which scroll what does not fit.
    bool whole = true;
};

// Answers for one widget by its kind, and the first matching kind decides. Nothing is returned
// when there is no text to judge: an empty label, a picture, an icon-only button or a kind not
// listed here. faultsOf() then skips both the fit and the contrast check for that widget.
std::optional<ShownText> shownText(const QWidget* widget)
{
    // Text views and fields scroll what does not fit: only how they read counts.
    if (const auto* view = qobject_cast<const QPlainTextEdit*>(widget->parentWidget()); view && view->viewport() == widget) {
        // The match is on the viewport, not on the text view itself, because the viewport is the
        // child that the text is painted on.
        if (view->toPlainText().trimmed().isEmpty()) return std::nullopt;
        // Only the first line goes into the report. The colours are sampled from the whole
        // viewport.
        return ShownText{view->toPlainText().section(QLatin1Char('\n'), 0, 0), widget->rect(), true};
    }
    if (const auto* field = qobject_cast<const QLineEdit*>(widget)) {
        // In the other echo modes the field shows dots or nothing, so its text is not what a
        // reader sees.
        if (field->text().isEmpty() || field->echoMode() != QLineEdit::Normal) return std::nullopt;
        // The inset of 4 pixels at the sides and 2 above and below keeps the sample off the
        // field's edge.
        return ShownText{field->text(), field->contentsRect().adjusted(4, 2, -4, -2), true};
    }
    if (const auto* label = qobject_cast<const PlainLabel*>(widget)) {
        if (label->text().isEmpty()) return std::nullopt;
        const QString shown = label->shownText();
        const QStringList lines = shown.split(QLatin1Char('\n'));
        // All lines together must fit the height, with one pixel of tolerance for rounding: two
        // lines of 17 pixels need 34 and still pass in a height of 33.
        bool whole = lines.size() * label->fontMetrics().lineSpacing() <= label->contentsRect().height() + 1;
        // A label cut short on purpose carries the whole text in its tool tip.
        if (QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' ')) != label->text().simplified()
            && plainToolTip(label->toolTip()) != label->text()) {
            // Line breaks are turned back into spaces before the comparison, so a text that is
            // merely wrapped still equals its original. Only a shortened text gets here, and only
            // when its tool tip does not give exactly the full text.
            whole = false;
        }
        return ShownText{shown, label->contentsRect(), whole};
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        // A label that holds a pixmap shows a picture, so there is no text to judge.
        if (label->text().isEmpty() || !label->pixmap().isNull()) return std::nullopt;
        QString text = label->text();
        // With automatic format QLabel decides by the same guess whether to read its text as
        // markup, so this takes the branch the label itself takes. The conversion also lets markup
        // without any words be skipped below.
        if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument document;
            document.setHtml(text);
            text = document.toPlainText();
        }
        if (text.trimmed().isEmpty()) return std::nullopt;
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
        bool whole;
        if (label->wordWrap()) {
            // A wrapping label adapts to its width, so only the height can run out. The label
            // itself is asked what it needs at its present width.
            whole = label->heightForWidth(label->width()) <= label->height() + 1;
        } else {
            // The flag makes the measurement treat "&" as a marker without width instead of a
            // character.
            const QSize need = label->fontMetrics().size(Qt::TextShowMnemonic, label->text());
            // Font metrics would count the tags of rich text as words, so a rich label is judged
            // by the width of its own size hint. A plain label has to fit in both directions.
            whole = label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text())
                        ? label->sizeHint().width() <= label->width() + 1
                        : need.width() <= room.width() + 1 && need.height() <= room.height() + 1;
        }
        return ShownText{text, room, whole};
    }
    if (const auto* box = qobject_cast<const QComboBox*>(widget)) {
        // An editable box shows its text in a QLineEdit of its own. That child turns up in the
        // walk of faultsOf() and is judged there as a field.
        if (box->currentText().isEmpty() || box->isEditable()) return std::nullopt;
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.currentText = box->currentText();
        // The style knows which part of the box is left for the text. Taking the whole box would
        // count the space under the arrow as room.
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        int need = box->fontMetrics().horizontalAdvance(box->currentText());
        // The icon and a 4 pixel gap share the field with the text: 60 pixels of text beside a 16
        // pixel icon need 80.
        if (!box->itemIcon(box->currentIndex()).isNull()) need += box->iconSize().width() + 4;
        return ShownText{box->currentText(), field, need <= field.width() + 1};
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        const QString text = withoutMnemonics(button->text());
        if (text.isEmpty()) return std::nullopt;
        if (const auto* tool = qobject_cast<const QToolButton*>(button)) {
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return std::nullopt;
            // A tool button that follows the style and has an icon is treated as showing the icon
            // alone, so its text is not measured.
            if (tool->toolButtonStyle() == Qt::ToolButtonFollowStyle && !tool->icon().isNull()) return std::nullopt;
            // The size hint covers the text with whatever the button draws beside it, such as an
            // icon or a menu arrow, so comparing widths is enough.
            return ShownText{text, tool->rect(), tool->sizeHint().width() <= tool->width() + 1};
        }
        if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)) {
            return ShownText{text, button->rect(), button->sizeHint().width() <= button->width() + 1};
        }
        if (const auto* push = qobject_cast<const QPushButton*>(button)) {
            // The option is filled by hand because the button's own initStyleOption() is
            // protected. It is not told of a menu, so the room it yields does not allow for the
            // menu arrow, whose width is added to the need further down.
            QStyleOptionButton option;
            option.initFrom(push);
            option.text = push->text();
            option.icon = push->icon();
            option.iconSize = push->iconSize();
            QRect room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
            int need = push->fontMetrics().horizontalAdvance(text);
            if (!push->icon().isNull()) need += push->iconSize().width() + 4;
            if (push->menu()) need += push->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, push);
            return ShownText{text, room,
                             need <= room.width() + 1 && push->fontMetrics().height() <= room.height() + 1};
        }
    }
    return std::nullopt;
}

// The background is the colour most of the room shows; the text is the pixel that differs most from it.
std::pair<QRgb, QRgb> sample(const QImage& image, const QRegion& area)
{
    // The map is ordered by colour value and only a strictly higher count replaces the leader.
    // When two colours are equally frequent the lower value becomes the background, so the same
    // picture gives the same answer each time.
    std::map<QRgb, int> counts;
    for (const QRect& rect : area) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            // The alpha byte is forced to opaque, so that pixels differing in nothing else count
            // as one colour. The rectangles of a region do not overlap, so no pixel is counted
            // twice.
            for (int x = rect.left(); x <= rect.right(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
        }
    }
    QRgb background = 0;
    int most = -1;
    for (const auto& [colour, count] : counts) {
        if (count > most) {
            most = count;
            background = colour;
        }
    }
    QRgb text = background;
    // Starts at 1, the lowest contrast ratio there is. Where the area has a single colour nothing
    // beats it, the background is returned as the text as well, and faultsOf() reports the text as
    // unreadable.
    double best = 1;
    for (const auto& [colour, count] : counts) {
        const double ratio = contrast(colour, background);
        if (ratio > best) {
            best = ratio;
            text = colour;
        }
    }
    return {background, text};
}

// Every fault of the window: cut texts, texts too faint against their background, mnemonic markers.
QStringList faultsOf(QWidget* window, const QList<QMenu*>& menus)
{
    // Works in two passes. The first walks the widgets and measures them against one picture of
    // the window, the second walks the menus without opening them. Faults are collected instead of
    // asserted, so that one run names all that were found in the window.
    QStringList faults;
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Widget coordinates are logical while the picture has device pixels. At a ratio of 2, a label
    // at 10, 10 is found at 20, 20 in the picture.
    const qreal ratio = shot.devicePixelRatio();
    // findChildren() returns descendants only, so the window itself is added for the case that it
    // shows text of its own.
    QList<QWidget*> widgets{window};
    widgets += window->findChildren<QWidget*>();
    for (QWidget* widget : std::as_const(widgets)) {
        // Child windows such as popovers and dialogs are not part of the grabbed picture, so
        // measuring them here would read pixels of something else.
        if (!widget->isVisible() || (widget->isWindow() && widget != window)) continue;
        // Widgets inside such a child window are descendants too and are not windows themselves,
        // so the test above lets them through. This one drops them.
        if (widget->window() != window) continue;
        // What the widget shows inside every parent's bounds, a scroll area's viewport among them.
        QRect shownRect = widget->rect();
        for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
            // The parent's rectangle is expressed in the widget's coordinates before the two are
            // intersected. A widget 200 high at y 300 in a viewport 400 high sees that viewport
            // start at y -300, which leaves its rows 0 to 99.
            shownRect &= QRect(widget->mapFrom(w, QPoint(0, 0)), w->size());
            if (w == window) break;
        }
        const QRegion visible = widget->visibleRegion() & shownRect;
        if (visible.isEmpty()) continue;
        const QString path = test::widgetPath(widget, window);
        // Comes before shownText(), so that the text of an icon-only button is checked too
        // although nothing is measured for it.
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && garbled(button->text())) {
            faults << QStringLiteral("%1: the button text \"%2\" shows a stray mnemonic marker").arg(path, button->text());
        }
        const auto shown = shownText(widget);
        if (!shown) continue;
        // A text scrolled half out of its viewport is read once scrolled in.
        if (visible.boundingRect().height() < widget->fontMetrics().height()) continue;
        // Comes before the test for enabled controls: a dimmed text may be faint, but it still has
        // to fit.
        if (!shown->whole) {
            faults << QStringLiteral("%1: \"%2\" does not fit its %3 × %4 room")
                          .arg(path, shown->text)
                          .arg(shown->room.width())
                          .arg(shown->room.height());
        }
        // Dimmed controls are meant to read as unavailable.
        if (!widget->isEnabled()) continue;
        QRegion area = QRegion(shown->room) & visible;
        for (const QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // The pixels under a child are the child's. Left in, a large child could supply the
            // background colour, or a dark one could pass for readable text.
            if (child->isVisible() && !child->isWindow()) area -= QRegion(child->geometry());
        }
        if (area.isEmpty()) continue;
        QRegion inShot;
        const QPoint offset = widget->mapTo(window, QPoint(0, 0));
        for (const QRect& rect : area) {
            // Moves the rectangle into the window, scales it to device pixels and rounds it
            // outwards. At a ratio of 1.5, a width of 11 from x 5 covers 7.5 to 24, and the pixel
            // columns 7 to 23 are read. The cut with the picture's bounds keeps sample() from
            // reading outside it.
            const QRectF scaled(QPointF(rect.topLeft() + offset) * ratio, QSizeF(rect.size()) * ratio);
            inShot += scaled.toAlignedRect() & shot.rect();
        }
        const auto [background, text] = sample(shot, inShot);
        const double measured = contrast(background, text);
        // 4.5 to 1 is the contrast WCAG asks for text of normal size; here it holds for text of
        // every size. Since sample() picks the strongest pixel, the blended edges of thin letters
        // do not pull the result down.
        if (measured < 4.5) {
            faults << QStringLiteral("%1: \"%2\" has contrast %3:1 (%4 on %5)")
                          .arg(path, shown->text)
                          .arg(measured, 0, 'f', 2)
                          .arg(QColor(text).name(), QColor(background).name());
        }
    }
    // Works as a queue: the menus handed in, those found under the window and each submenu met on
    // the way. One menu can arrive by several of these routes, and the set of seen menus makes
    // sure it is reported once.
    QList<QMenu*> pending = menus;
    for (QMenu* menu : window->findChildren<QMenu*>()) pending.append(menu);
    if (auto* main = qobject_cast<QMainWindow*>(window); main && main->menuWidget()) {
        for (QMenu* menu : main->menuWidget()->findChildren<QMenu*>()) pending.append(menu);
    }
    QSet<QMenu*> seen;
    while (!pending.isEmpty()) {
        QMenu* menu = pending.takeFirst();
        // Null entries are expected, since the action of a menu bar need not have a menu.
        if (!menu || seen.contains(menu)) continue;
        seen.insert(menu);
        // Menus that fill themselves on opening do it in answer to this signal. It has to be sent
        // before the actions are read, or such a menu would look empty and pass.
        Q_EMIT menu->aboutToShow();
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            // Menus are held to a stricter rule than buttons: "&Open" is a fault here, whereas a
            // button is only reported when the marker stands before something other than a letter
            // or digit.
            if (showsMnemonic(action->text())) {
                faults << QStringLiteral("menu \"%1\": \"%2\" shows a mnemonic marker").arg(menu->title(), action->text());
            }
            if (action->menu()) pending.append(action->menu());
        }
    }
    return faults;
}

// Builds a small library of captures, describes how to open each window as a row of table(), and
// lets checkEveryWindow() open, judge and put away the rows one after another. Widgets that a row
// creates itself go through own(), which leaves their deletion to TearDown().
class ReadableWindows : public test::ShellTest {
protected:
    struct Window {
        // Names the row in failure messages and in the file name of its saved picture.
        QString name;
        // Opens the window at its default size and returns it with the menus it can show.
        std::function<std::pair<QWidget*, QList<QMenu*>>()> open;
        // Puts it away where closing the window is not enough.
        std::function<void()> close = {};
    };

    // Windows of other programs to pick from, one with a title too long for its row.
    static QList<ScreenWindow> otherWindows()
    {
        QList<ScreenWindow> windows;
        const QStringList titles{QStringLiteral("Quarterly report.ods"),
                                 QStringLiteral("Release notes for the spring update, second draft, with comments from review")};
        for (const QString& title : titles) {
            ScreenWindow window;
            // Counts up from the first id, giving 0x400001 and 0x400002, so that the two windows
            // can be told apart.
            window.id = quint32(0x400001 + windows.size());
            window.title = title;
            window.pid = vesk::test::otherProcess;
            window.applicationName = QStringLiteral("Office");
            window.frameRect = QRect(40, 40, 900, 640);
            window.clientRect = window.frameRect;
            window.onScreen = true;
            windows.append(window);
        }
        return windows;
    }

    // The shown Vesk window with this title.
    static QWidget* shownWindow(const QString& title)
    {
        // Serves the windows that are opened by a call whose result gives no access to them.
        // Hidden windows with the same title are passed over, and null means that none is shown.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->windowTitle() == title) return widget;
        }
        return nullptr;
    }

    // The box comes in a smart pointer. release() gives it up and own() takes it over, so
    // TearDown() deletes it.
    QWidget* alert(const Alert& alert)
    {
        return own(MessageBoxAlerts::box(alert, nullptr).release());
    }

    void SetUp() override
    {
        ShellTest::SetUp();
        auto& model = AppModel::shared();
        // Each add is awaited, so the captures are in the library before a window asks for them.
        // The first is kept as the item that the editor and quick access rows open.
        image = test::awaitTask(model.add(picture(640, 400), QStringLiteral("Quarterly report"), false, std::nullopt));
        test::awaitTask(model.add(picture(320, 200), QStringLiteral("A capture with a title long enough to be cut short on its card"),
                  false, std::nullopt));
        // The video item is put together by hand and not added to the model. Only its file is
        // written to the library folder, under the name the item carries, and recordingEditor()
        // hands the item over directly.
        video.id = QUuid::createUuid();
        video.title = QStringLiteral("Walkthrough");
        video.filename = video.idText() + QStringLiteral(".mp4");
        video.width = 160;
        video.height = 96;
        video.isVideo = true;
        test::MediaFixture().write(QDir(model.library()).filePath(video.filename));
        settle();
    }

    // The owned widgets go before the base class takes down what they may still use. A widget that
    // has been destroyed in the meantime has left a null pointer behind, and deleting null does
    // nothing.
    void TearDown() override
    {
        for (const auto& owned : owned_) delete owned.data();
        ShellTest::TearDown();
    }

    // Returns its argument, so that a creation can be wrapped where it is written. Null is
    // accepted too, as when the save dialog was not found.
    template<typename T>
    T* own(T* widget)
    {
        owned_.append(widget);
        return widget;
    }

    QWidget* library()
    {
        delegate->showLibrary();
        return delegate->mainWindow;
    }

    // The settings open as a dialog under the library window. It is looked up only after settle(),
    // when it has had time to appear. checkEveryWindow() rejects the dialog after the row, so the
    // next page starts from a closed one.
    QWidget* settings(SettingsPage page)
    {
        auto* view = library()->findChild<LibraryView*>();
        view->setSettings(true);
        settle();
        auto* dialog = library()->findChild<QDialog*>();
        dialog->findChild<SettingsView*>()->setPage(page);
        return dialog;
    }

    EditorWindow* editor()
    {
        delegate->edit(image);
        // The lookup fails when the capture has no entry, so edit() must have registered its
        // window before it returns. The capture itself may arrive later, which is what the wait
        // below is for.
        auto* window = qobject_cast<EditorWindow*>(delegate->editors.at(image.id).window.data());
        // The capture is read off the main thread, and the window shows in turns, painting nothing until the
        // last: a grab before then shows its background alone.
        EXPECT_TRUE(test::eventually([&] { return window->isOpen() && window->isVisible() && window->updatesEnabled(); }))
            << "the editor did not show its capture";
        return window;
    }

    RecordingEditorWindow* recordingEditor()
    {
        delegate->edit(video);
        auto* window = qobject_cast<RecordingEditorWindow*>(delegate->recordingEditors.at(video.id).data());
        VideoEditorModel& model = window->model();
        // The range is there once the recording has been read. The zoom below is applied only
        // after that.
        EXPECT_TRUE(test::eventually([&] { return model.range().has_value(); }));
        // One zoom, selected: the lane under the filmstrip and the zoom's own fields show.
        if (model.zooms().clips.isEmpty()) {
            RecordingZoomClip zoom;
            zoom.start = 0.2;
            zoom.end = 0.8;
            zoom.focus = {RecordingZoomFocus{QUuid::createUuid(), 0.2, 0.5, 0.5}};
            EXPECT_TRUE(model.applyZooms(RecordingZoomTrack{true, {zoom}}));
            model.selectZoom(zoom.id, false);
        }
        EXPECT_TRUE(test::eventually([&] { return !model.preparingCanvas(); }));
        // Brings the view up to date at once, after the canvas is ready, so that the caller does
        // not grab a state from before the zoom.
        window->view().refreshNow();
        return window;
    }

    // Only describes the windows: nothing opens until checkEveryWindow() calls a row. The rows run
    // in this order and several share a window, so each sets up the state it needs instead of
    // relying on a fresh one.
    QList<Window> table()
    {
        QList<Window> table;
        table.append({QStringLiteral("library"), [this] {
                          QWidget* window = library();
                          QList<QMenu*> menus;
                          // The menus of the cards are handed over explicitly, and faultsOf()
                          // reads them without opening them.
                          for (auto* card : window->findChildren<CaptureCard*>()) menus.append(card->actionsMenu());
                          return std::pair(window, menus);
                      }});
        table.append({QStringLiteral("library at its smallest"),
                      [this] {
                          QWidget* window = library();
                          // Remembered before the change, since the third function of this row
                          // needs it to give the library its size back for the rows that follow.
                          defaultLibrarySize_ = window->size();
                          // Takes the larger value in each direction: a hint of 600 × 400 with a
                          // minimum of 640 × 360 gives 640 × 400.
                          window->resize(window->minimumSizeHint().expandedTo(window->minimumSize()));
                          return std::pair<QWidget*, QList<QMenu*>>(window, {});
                      },
                      [this] { library()->resize(defaultLibrarySize_); }});
        for (const SettingsPage page : allSettingsPages) {
            table.append({QStringLiteral("settings ") + rawValue(page),
                          [this, page] { return std::pair(settings(page), QList<QMenu*>()); }});
        }
        for (const EditTool tool : {EditTool::select, EditTool::arrow, EditTool::text, EditTool::pen, EditTool::number,
                                    EditTool::redact, EditTool::crop, EditTool::smartSelect}) {
            table.append({QStringLiteral("editor ") + EditTools::rawValue(tool), [this, tool] {
                              EditorWindow* window = editor();
                              window->document().setTool(tool);
                              return std::pair<QWidget*, QList<QMenu*>>(window, {});
                          }});
        }
        table.append({QStringLiteral("editor inspector"), [this] {
                          EditorWindow* window = editor();
                          window->view().state().setShowInspector(true);
                          return std::pair<QWidget*, QList<QMenu*>>(window, {});
                      }});
        table.append({QStringLiteral("recording editor"), [this] {
                          return std::pair<QWidget*, QList<QMenu*>>(recordingEditor(), {});
                      }});
        for (const auto panel : {VideoEditorView::Panel::zoom, VideoEditorView::Panel::pointer, VideoEditorView::Panel::canvas}) {
            table.append({QStringLiteral("recording editor panel %1").arg(int(panel)), [this, panel] {
                              RecordingEditorWindow* window = recordingEditor();
                              window->view().setShowing(panel, true);
                              // Gives the popover time to be built and shown before it is looked
                              // up.
                              settle();
                              // The panel floats over the editor in a window of its own.
                              QWidget* popover = window->findChild<Popover*>();
                              // The popover is returned instead of the editor, so this row judges
                              // the panel alone. The picture of the editor would not contain it.
                              return std::pair<QWidget*, QList<QMenu*>>(popover, {});
                          }});
        }
        table.append({QStringLiteral("cloud"), [this] {
                          delegate->showCloud();
                          return std::pair<QWidget*, QList<QMenu*>>(delegate->cloudWindow, {});
                      }});
        table.append({QStringLiteral("bug report"), [this] {
                          delegate->showBugReport();
                          return std::pair<QWidget*, QList<QMenu*>>(delegate->bugReportWindow, {});
                      }});
        table.append({QStringLiteral("quick access"), [this] {
                          auto& quick = delegate->quickAccess();
                          quick.show(image, false);
                          return std::pair<QWidget*, QList<QMenu*>>(quick.panel(), {});
                      }});
        table.append({QStringLiteral("recording controls"), [this] {
                          auto* panel = own(new RecordingPanel(AppModel::shared()));
                          panel->showBeside(QRectF(0, 0, 800, 600));
                          return std::pair<QWidget*, QList<QMenu*>>(panel, {});
                      }});
        table.append({QStringLiteral("all-in-one toolbar"), [this] {
                          // Static because the toolbar goes on using the model after this function
                          // has returned. A local one would be gone before the window is examined.
                          static UnifiedCaptureModel model{{FrozenDisplay(1, QRectF(0, 0, 1280, 720), 1)}, {}, UnifiedCaptureOptions{}};
                          auto* view = own(new SelectionView);
                          view->installAccessory(new UnifiedCaptureToolbar(model, [] {}), 80, 690);
                          view->resize(1280, 720);
                          view->show();
                          return std::pair<QWidget*, QList<QMenu*>>(view, {});
                      }});
        table.append({QStringLiteral("scrolling controls"), [this] {
                          auto* controls = own(new ScrollingControls(ScrollingCapture::shared()));
                          AppInterface::shared().apply(controls);
                          controls->resize(controls->sizeHint());
                          controls->show();
                          return std::pair<QWidget*, QList<QMenu*>>(controls, {});
                      }});
        table.append({QStringLiteral("image export options"), [this] {
                          // Static for the same reason: the view is given a pointer to it and
                          // outlives this function.
                          static ExportSelection selection(ImageExportOptions{});
                          auto* options = own(new ExportOptionsView(&selection, QSize(1280, 800)));
                          AppInterface::shared().apply(options);
                          options->show();
                          return std::pair<QWidget*, QList<QMenu*>>(options, {});
                      }});
        table.append({QStringLiteral("pin"), [this] {
                          auto& pins = PinController::shared();
                          const std::optional<QUuid> id = pins.pin(picture(420, 260), QStringLiteral("Quarterly report"));
                          // Without a pin there is nothing to open. The null window makes
                          // checkEveryWindow() fail with the name of this row.
                          if (!id) return std::pair<QWidget*, QList<QMenu*>>(nullptr, {});
                          PinPanel* panel = pins.panel(*id);
                          // The bar shows while the pointer is over the pin.
                          if (auto* view = panel ? panel->findChild<PinnedView*>() : nullptr) {
                              QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
                              QApplication::sendEvent(view, &enter);
                          }
                          // The menu is built for this call and is not shown. own() takes it over
                          // so that it is deleted with the other widgets.
                          return std::pair<QWidget*, QList<QMenu*>>(panel, {own(pins.menu(*id))});
                      }});
        table.append({QStringLiteral("save dialog"), [this] {
                          static SystemFilePanels panels;
                          FilePanels::SaveRequest request;
                          request.title = QStringLiteral("Export capture");
                          request.nameFieldValue = QStringLiteral("Quarterly report.png");
                          request.filterName = QStringLiteral("PNG image");
                          request.allowedSuffixes = {QStringLiteral("png")};
                          // The call does not wait for an answer, so the test goes on with the
                          // dialog still open. The choice is ignored, as only the look of the
                          // dialog matters here.
                          panels.chooseSaveLocationLater(request, qApp, [](const QString&) {});
                          QWidget* dialog = nullptr;
                          // The request does not hand back its dialog, so the visible file dialog
                          // is searched among the top-level windows. If there is none, the row
                          // fails on the null window.
                          for (QWidget* widget : QApplication::topLevelWidgets()) {
                              if (qobject_cast<QFileDialog*>(widget) && widget->isVisible()) dialog = widget;
                          }
                          return std::pair<QWidget*, QList<QMenu*>>(own(dialog), {});
                      }});
        table.append({QStringLiteral("alert delete"), [this] {
                          return std::pair<QWidget*, QList<QMenu*>>(
                              alert(Alert{QStringLiteral("Delete this shared capture?"),
                                          QStringLiteral("Its link will stop working. Your local capture and copies "
                                                         "already downloaded are unchanged."),
                                          {QStringLiteral("Cancel"), QStringLiteral("Delete share")},
                                          {}}),
                              {});
                      }});
        table.append({QStringLiteral("alert error"), [this] {
                          return std::pair<QWidget*, QList<QMenu*>>(
                              alert(Alert{QStringLiteral("Your recording edits could not be saved"),
                                          QStringLiteral("The project file could not be written: No space left on device."),
                                          {QStringLiteral("Keep editing"), QStringLiteral("Export a copy…"),
                                           QStringLiteral("Discard these edits")},
                                          {},
                                          {1}}),
                              {});
                      }});
        table.append({QStringLiteral("window picker"),
                      [] {
                          auto& capture = CaptureController::shared();
                          capture.showWindows(otherWindows(), {});
                          return std::pair<QWidget*, QList<QMenu*>>(capture.picker, {});
                      },
                      [] { CaptureController::shared().picker->close(); }});
        table.append({QStringLiteral("recording window chooser"),
                      [this] {
                          chooser = std::make_unique<RecordingWindowChooser>();
                          // The task ends only when a choice is made. It is kept in a member so
                          // that it lives on while the window is examined, and the closing
                          // function of this row brings it to its end.
                          choosing.emplace(chooser->choose(otherWindows()));
                          return std::pair<QWidget*, QList<QMenu*>>(chooser->window(), {});
                      },
                      [this] {
                          // The order matters: finishing without a choice lets the task end, the
                          // wait sees that it has, and only then are the task and after it the
                          // chooser it works with destroyed.
                          chooser->finish(std::nullopt);
                          EXPECT_TRUE(test::eventually([&] { return choosing->isReady(); }));
                          choosing.reset();
                          chooser.reset();
                      }});
        table.append({QStringLiteral("recognized text"), [] {
                          CaptureController::shared().showText(
                              QStringLiteral("Quarterly report\nRevenue grew 12 % over the last quarter, driven by the "
                                             "new subscription plans and a lower churn rate.\nQ3 2026 · Page 1 of 4"));
                          return std::pair<QWidget*, QList<QMenu*>>(shownWindow(QStringLiteral("Recognized text")), {});
                      },
                      [] { shownWindow(QStringLiteral("Recognized text"))->close(); }});
        table.append({QStringLiteral("main menu"), [this] {
                          QWidget* window = library();
                          QList<QMenu*> menus;
                          if (auto* bar = qobject_cast<QMainWindow*>(window)->menuBar()) {
                              // An action without a menu adds null here, which faultsOf() skips.
                              for (QAction* action : bar->actions()) menus.append(action->menu());
                          }
                          auto* status = own(new QMenu);
                          // Fills an ordinary menu with the entries of the status item, so that
                          // they can be read without a tray being present.
                          delegate->rebuildMenu(status);
                          menus.append(status);
                          return std::pair(window, menus);
                      }});
        return table;
    }

    // Opens every window of the table in the current look and reports each one's faults.
    void checkEveryWindow(const QString& look)
    {
        // Names a folder in which a picture of each window is saved, for example "library-dark at
        // start-up.png". Without the variable nothing is written.
        const QString shots = qEnvironmentVariable("VESK_WINDOW_SHOTS");
        for (const Window& row : table()) {
            const auto [window, menus] = row.open();
            // Ends this pass at the first row that yields no window, because everything below
            // needs one. Faults found further down are only recorded, and the remaining rows still
            // run.
            ASSERT_TRUE(window) << row.name.toStdString();
            window->show();
            settle();
            const QStringList faults = faultsOf(window, menus);
            EXPECT_TRUE(faults.isEmpty()) << row.name.toStdString() << " (" << look.toStdString() << "):\n  "
                                          << faults.join(QStringLiteral("\n  ")).toStdString();
            // Every control the Tab key reaches shows that it has the focus.
            if (!(window->windowFlags() & Qt::WindowDoesNotAcceptFocus)) {
                // The walk scrolls to each control; the next row finds the window as this one did.
                std::map<QScrollBar*, int> scrolled;
                for (QScrollBar* bar : window->findChildren<QScrollBar*>()) scrolled[bar] = bar->value();
                // Runs after faultsOf(), because moving the focus changes how controls are painted
                // and would change the picture that the texts are measured in.
                const QStringList unseen = test::controlsWithoutVisibleFocus(window);
                EXPECT_TRUE(unseen.isEmpty()) << row.name.toStdString() << " (" << look.toStdString()
                                              << "), focus not seen:\n  " << unseen.join(QStringLiteral("\n  ")).toStdString();
                // Takes the focus away again, so that its mark is neither in the saved picture nor
                // in the way of the next row.
                if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
                for (const auto& [bar, value] : scrolled) bar->setValue(value);
            }
            if (!shots.isEmpty()) window->grab().save(QDir(shots).filePath(QStringLiteral("%1-%2.png").arg(row.name, look)));
            // Dialogs and popovers are put away here for all rows. A row's own close function runs
            // after this and handles what is left, such as a size to restore or a task to finish.
            if (auto* dialog = qobject_cast<QDialog*>(window)) dialog->reject();
            if (auto* popover = qobject_cast<Popover*>(window)) popover->close();
            if (row.close) row.close();
            settle();
        }
    }

private:
    // Guarded pointers, because an owned widget can be destroyed before the test ends, for
    // instance together with its parent.
    QList<QPointer<QWidget>> owned_;
    QSize defaultLibrarySize_;
    std::unique_ptr<RecordingWindowChooser> chooser;
    // Declared after the chooser and therefore destroyed before it, so a task left over from a
    // failed test does not outlive the object it came from.
    std::optional<QCoro::Task<std::optional<ScreenWindow>>> choosing;

protected:
    CaptureItem image;
    CaptureItem video;
};

} // namespace readable

using readable::ReadableWindows;

TEST_F(ReadableWindows, EveryTextIsWholeReadableAndFreeOfMnemonicsInBothLooks)
{
    // The dark round meets windows that the light round left open, so it also covers a window
    // whose look is switched while it exists.
    for (const AppAppearance appearance : {AppAppearance::light, AppAppearance::dark}) {
        AppInterface::shared().setAppearance(appearance);
        checkEveryWindow(toText(appearance));
    }
}

// Trays on X11 do not tint the status icon, and their panels come light or dark: its mark stands out from what
// is right around it on either.
TEST_F(ReadableWindows, TheStatusIconStandsOutOnLightAndDarkTrays)
{
    delegate->installStatusItem();
    const QImage icon = delegate->statusItem->icon().pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor mint = Brand::mint();
    // A pixel belongs to the mark when it is nearly opaque and its three channels together differ
    // from mint by less than 40: 10 off in each makes 30 and counts, 15 off in each makes 45 and
    // does not.
    const auto inMark = [&](int x, int y) {
        const QColor pixel = icon.pixelColor(x, y);
        return pixel.alpha() > 240 && std::abs(pixel.red() - mint.red()) + std::abs(pixel.green() - mint.green())
                                              + std::abs(pixel.blue() - mint.blue()) < 40;
    };
    for (const QColor tray : {QColor(Qt::white), QColor(0xe8, 0xe8, 0xe8), QColor(0x24, 0x24, 0x24), QColor(Qt::black)}) {
        QImage shown(icon.size(), QImage::Format_ARGB32);
        shown.fill(tray);
        // The painter is a temporary that ends with this statement, so the drawing is complete
        // before the pixels are read.
        QPainter(&shown).drawImage(0, 0, icon);
        // The pixels bordering the mark, against the mark's own colour.
        QList<double> border;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                if (inMark(x, y)) continue;
                bool touches = false;
                for (int dy = -1; dy <= 1; ++dy) {
                    // Looks at the eight neighbours. The bounds are tested first, so that a pixel
                    // at the edge of the icon does not ask for one outside it.
                    for (int dx = -1; dx <= 1; ++dx) touches |= icon.rect().contains(x + dx, y + dy) && inMark(x + dx, y + dy);
                }
                // The pixel is read from the icon as laid over the tray. Where the icon is
                // transparent the mark is thus compared with the tray, elsewhere with the icon's
                // own surround.
                if (touches) border.append(contrast(mint.rgb(), shown.pixel(x, y)));
            }
        }
        // Also guards the index below, which needs at least one entry.
        ASSERT_FALSE(border.isEmpty()) << "no mint mark in the icon";
        std::sort(border.begin(), border.end());
        // The middle value of the sorted list decides, so at least half of the bordering pixels
        // must reach 3 to 1. Blended pixels at the rim of the mark may fall below without failing
        // the icon.
        EXPECT_GE(border[border.size() / 2], 3.0) << "on a " << tray.name().toStdString() << " tray";
    }
}

// Vesk started with the dark look already chosen: every window is built in it from the start, none was
// switched to it while open.
TEST_F(ReadableWindows, EveryTextIsReadableWhenVeskStartsInTheDarkLook)
{
    // The windows built by SetUp() in the earlier look have to be gone before the look changes, or
    // they would be switched instead of built in it.
    delegate.reset();
    AppInterface::shared().setAppearance(AppAppearance::dark);
    // As at start-up: the application takes the stored look before any window is built.
    QApplication::setPalette(QPalette());
    AppInterface::shared().applyToApplication();
    delegate = std::make_unique<AppDelegate>();
    // The new delegate starts without its menu bar, which the "main menu" row reads.
    delegate->installMainMenu();
    checkEveryWindow(QStringLiteral("dark at start-up"));
}

// While a menu is open the pointer is over the menu, unseen by the button that opened it. Once an item is
// chosen and the menu gone, every menu button looks as it did before it was used: no hover panel, no
// pressed look.
TEST_F(ReadableWindows, EveryMenuButtonLooksAtRestOnceAnItemOfItsMenuIsChosen)
{
    struct Row {
        QString name;
        std::function<QWidget*()> window;
        QString button;
        // The item chosen; empty for the one the button shows, else the first.
        QString item;
    };
    const QList<Row> rows{
        {QStringLiteral("quick access more"), [this] {
             delegate->quickAccess().show(image, true);
             return static_cast<QWidget*>(delegate->quickAccess().panel());
         }, QStringLiteral("more"), QStringLiteral("Show in File Manager")},
        {QStringLiteral("quick access position"), [this] {
             // The newest capture, the menu's first entry, is shown.
             QuickAccessController& quick = delegate->quickAccess();
             quick.show(std::nullopt, true);
             // The button shows the selected capture, and the item chosen later is the one with
             // the button's text. Selecting the first entry beforehand means that choosing it
             // again leaves the label as it was.
             quick.state.select(quick.state.items().front().id);
             return static_cast<QWidget*>(quick.panel());
         }, QStringLiteral("position"), {}},
        {QStringLiteral("editor zoom"), [this] { return static_cast<QWidget*>(editor()); }, QStringLiteral("zoomMenu"), QStringLiteral("Fit to window")},
        {QStringLiteral("editor width"), [this] {
             EditorWindow* window = editor();
             window->document().setTool(EditTool::arrow);
             // A width of the menu's, so that choosing it again changes nothing but the look.
             for (QAction* width : window->findChild<PullDownButton*>(QStringLiteral("widthMenu"))->pullDownMenu()->actions()) {
                 if (width->text() == QLatin1String("4 px")) width->trigger();
             }
             return static_cast<QWidget*>(window);
         }, QStringLiteral("widthMenu"), {}},
        {QStringLiteral("recording editor reset"), [this] { return static_cast<QWidget*>(recordingEditor()); },
         QStringLiteral("resetMenu"), QStringLiteral("Reset selection")},
        {QStringLiteral("recording editor clips"), [this] { return static_cast<QWidget*>(recordingEditor()); },
         QStringLiteral("clipPicker"), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        QWidget* window = row.window();
        ASSERT_TRUE(window);
        window->show();
        settle();
        auto* button = window->findChild<PullDownButton*>(row.button);
        ASSERT_TRUE(button && button->isVisible());
        // Taken before the pointer comes near, as the picture that the button has to match at the
        // end.
        const QImage rest = button->grab().toImage();
        QMenu* menu = button->pullDownMenu();
        bool chosen = false;
        // Once the menu is up: the pointer goes to the item and clicks it.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [&] {
            // The signal comes before the menu is on screen. The zero timer puts the click off to
            // the next turn of the event loop, when the items have their places. It also runs if
            // the menu keeps a loop of its own while open.
            QTimer::singleShot(0, menu, [&] {
                const QString wanted = row.item.isEmpty() ? button->text() : row.item;
                QAction* item = nullptr;
                for (QAction* action : menu->actions()) {
                    const QString text = action->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
                    // A text that matches wins. If the row names no item, the first enabled one is
                    // held until a match replaces it: with A, B and C in the menu and B on the
                    // button, A is taken first, then B, and C changes nothing.
                    if (!action->isSeparator() && action->isEnabled() && (text == wanted || (!item && row.item.isEmpty()))) item = action;
                }
                // Leaves only this function when it fails. The flag then stays false, and the
                // check after the click reports it too.
                ASSERT_TRUE(item);
                const QPoint at = menu->actionGeometry(item).center();
                QTest::mouseMove(menu, at);
                QTest::mouseClick(menu, Qt::LeftButton, {}, at);
                chosen = true;
                // Makes sure the menu is gone even if the simulated click did not close it, since
                // the button can only be at rest after that.
                menu->close();
            });
        }, Qt::SingleShotConnection);
        // The pointer is moved onto the button first, so that it takes on its hover look before
        // the click, as it would in use.
        QTest::mouseMove(button);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        EXPECT_TRUE(chosen);
        EXPECT_FALSE(menu->isVisible());
        // Every pixel has to match, the label included. That is why the rows choose items that
        // leave the button's text unchanged.
        EXPECT_TRUE(button->grab().toImage() == rest) << "it looks as before";
    }
}
