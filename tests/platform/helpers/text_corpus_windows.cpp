// The Qt windows of the text recognition corpus, drawn as a user sees them (scripts/make-text-corpus.sh):
//   text_corpus_windows <layout> <light|dark> <window title> <lines file> [library status]
// Layouts: "preferences" (group boxes of fields, a combo box, check and radio buttons, a button row),
// "mailbox" (a list of folders beside a table of messages), "print" (a print dialog: drop-down
// lists and number fields in a form, buttons with icons as a desktop theme draws them), "files" (a tree of folders with columns) and
// "library" (the foot of Vesk's library window: a status of two rows with a note beside it, a details pane
// beside that, made of Vesk's own widgets on a screen at 1.5 times the scale; the status may be given, as other
// takes show other ones, which wrap to other widths beside the note). Writes the lines the window shows,
// in reading order, to the lines file: a row of a table or of buttons is one line, a panel is read to its end
// before the next.
#include "ui/ColorScheme.h"
#include "ui/Divider.h"
#include "ui/PlainLabel.h"
#include "ui/SidebarButtonStyle.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/VeskButtonStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

using namespace vesk;

namespace {

// Fusion's own dark look, as a dark desktop theme gives it.
QPalette darkPalette()
{
    // setColor without a colour group sets active, inactive and disabled alike, so the window
    // looks the same with and without the focus. Roles not named here keep their values from a
    // default QPalette.
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2d, 0x2d, 0x2d));
    palette.setColor(QPalette::WindowText, QColor(0xdc, 0xdc, 0xdc));
    // Fields and lists are darker than the window around them, buttons lighter.
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    palette.setColor(QPalette::Text, QColor(0xdc, 0xdc, 0xdc));
    palette.setColor(QPalette::Button, QColor(0x3c, 0x3f, 0x41));
    palette.setColor(QPalette::ButtonText, QColor(0xdc, 0xdc, 0xdc));
    palette.setColor(QPalette::Highlight, QColor(0x2f, 0x65, 0xca));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8c, 0x8c, 0x8c));
    // The shades for edges go down from Light through Midlight and Mid to Dark, so that raised and
    // sunken frames keep their lit and shaded sides.
    palette.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
    palette.setColor(QPalette::Midlight, QColor(0x3a, 0x3a, 0x3a));
    palette.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
    palette.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
    palette.setColor(QPalette::Shadow, Qt::black);
    return palette;
}

// What a layout function hands to main: the widget tree and the text it shows. `shownLines`, when
// set, holds plain pointers to widgets inside `widget`, so it may be called only while `widget`
// lives.
struct Window {
    // The root of the tree; the widgets in its layouts become its children and are deleted with
    // it.
    std::unique_ptr<QWidget> widget;
    QStringList lines;
    // Lines read off the window once it is shown and laid out (a status wrapped to its width), in place of `lines`.
    std::function<QStringList()> shownLines;
};

// Each line is appended where its widget is made, so the order of the statements is the reading
// order. A group that moves in the window has to move here together with its lines.
Window preferences()
{
    Window window{std::make_unique<QWidget>(), {}};
    auto* column = new QVBoxLayout(window.widget.get());
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* account = new QGroupBox(QStringLiteral("Account"));
    auto* form = new QFormLayout(account);
    // A label and its field stand in one row of the form and so make one line, such as "Name Ana
    // Costa".
    const auto field = [&](const QString& label, const QString& value) {
        auto* edit = new QLineEdit(value);
        edit->setMinimumWidth(260);
        form->addRow(label, edit);
        window.lines.append(label + QLatin1Char(' ') + value);
    };
    window.lines.append(account->title());
    field(QStringLiteral("Name"), QStringLiteral("Ana Costa"));
    field(QStringLiteral("Email"), QStringLiteral("ana@example.org"));
    auto* language = new QComboBox;
    // A closed combo box shows only its current item, the first one, so "Deutsch" is not among the
    // lines.
    language->addItems({QStringLiteral("English (United Kingdom)"), QStringLiteral("Deutsch")});
    form->addRow(QStringLiteral("Language"), language);
    window.lines.append(QStringLiteral("Language English (United Kingdom)"));
    column->addWidget(account);

    auto* startup = new QGroupBox(QStringLiteral("Start-up"));
    window.lines.append(startup->title());
    auto* choices = new QVBoxLayout(startup);
    // A tick is drawn as a mark, not as text, so the line is the same for a checked and an
    // unchecked box.
    for (const auto& [text, checked] : {std::pair{QStringLiteral("Open the library when I log in"), true},
                                        std::pair{QStringLiteral("Check for updates every week"), false}}) {
        auto* box = new QCheckBox(text);
        box->setChecked(checked);
        choices->addWidget(box);
        window.lines.append(text);
    }
    // Radio buttons with the same parent exclude each other, so only one of the two may be given
    // as checked.
    for (const auto& [text, checked] : {std::pair{QStringLiteral("Start with an empty page"), false},
                                        std::pair{QStringLiteral("Start where I left off"), true}}) {
        auto* radio = new QRadioButton(text);
        radio->setChecked(checked);
        choices->addWidget(radio);
        window.lines.append(text);
    }
    column->addWidget(startup);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::RestoreDefaults | QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
    column->addWidget(buttons);
    // The buttons in the order the desktop's style lays them out.
    window.shownLines = [lines = window.lines, buttons] {
        // This runs after the window is shown. Before the layout has placed the buttons their x
        // positions say nothing about their order.
        QList<QAbstractButton*> shown = buttons->buttons();
        std::sort(shown.begin(), shown.end(), [](const QAbstractButton* a, const QAbstractButton* b) { return a->x() < b->x(); });
        QStringList row;
        // The ampersand marks the shortcut letter and is not shown as such. text() returns a copy,
        // so the button keeps its own.
        for (const QAbstractButton* button : shown) row.append(button->text().remove(QLatin1Char('&')));
        // `lines` was copied when the lambda was made, because the local `window` ends with this
        // function. A line appended to `window.lines` after that point would be missing here.
        return lines + QStringList{row.join(QLatin1Char(' '))};
    };
    return window;
}

// The two panels stand side by side, yet all folders are listed before the first message, as each
// panel is read to its end.
Window mailbox()
{
    Window window{std::make_unique<QWidget>(), {}};
    auto* row = new QHBoxLayout(window.widget.get());
    row->setContentsMargins(8, 8, 8, 8);
    auto* folders = new QListWidget;
    for (const QString& folder : {QStringLiteral("Inbox"), QStringLiteral("Drafts"), QStringLiteral("Sent"),
                                  QStringLiteral("Archive"), QStringLiteral("Junk"), QStringLiteral("Trash")}) {
        folders->addItem(folder);
        window.lines.append(folder);
    }
    // The selected folder is drawn in the highlight colours, so one line of the list differs from
    // the others in text and background.
    folders->setCurrentRow(0);
    folders->setFixedWidth(120);
    row->addWidget(folders);

    const QList<QStringList> messages{
        {QStringLiteral("Marta Silva"), QStringLiteral("Invoice for November"), QStringLiteral("10:42")},
        {QStringLiteral("Tom Baker"), QStringLiteral("Release date moved to Friday"), QStringLiteral("09:15")},
        {QStringLiteral("Build server"), QStringLiteral("Nightly build passed"), QStringLiteral("Yesterday")},
        {QStringLiteral("Lena Park"), QStringLiteral("Photos from the trip"), QStringLiteral("Tuesday")},
        {QStringLiteral("Support"), QStringLiteral("Your ticket was answered"), QStringLiteral("14 Dec")},
    };
    auto* table = new QTableWidget(int(messages.size()), 3);
    table->setHorizontalHeaderLabels({QStringLiteral("From"), QStringLiteral("Subject"), QStringLiteral("Received")});
    window.lines.append(QStringLiteral("From Subject Received"));
    for (int r = 0; r < messages.size(); ++r) {
        for (int c = 0; c < 3; ++c) table->setItem(r, c, new QTableWidgetItem(messages[r][c]));
        // The cells of a row make one line, such as "Marta Silva Invoice for November 10:42".
        window.lines.append(messages[r].join(QLatin1Char(' ')));
    }
    table->verticalHeader()->hide();
    table->setColumnWidth(0, 130);
    table->setColumnWidth(1, 250);
    table->setColumnWidth(2, 100);
    // The width is the columns' 130 + 250 + 100 = 480 and 4 more; the height is 26 + 30 × 5 = 176,
    // which gives every message its 30 pixels and leaves 26 for the header and the frame. With the
    // scroll bars off, anything beyond this size would be cut away though the lines still name it,
    // so a changed column or row height must change this too.
    table->setFixedSize(484, 26 + 30 * int(messages.size()));
    table->verticalHeader()->setDefaultSectionSize(30);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both panels end at the same height, so this has to follow the table's own size.
    folders->setFixedHeight(table->height());
    row->addWidget(table);
    return window;
}

Window print()
{
    Window window{std::make_unique<QWidget>(), {}};
    auto* column = new QVBoxLayout(window.widget.get());
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* form = new QFormLayout;
    // The first item is the one a new combo box shows, so it alone goes into the line: "Paper size
    // A4", without "Letter".
    const auto choice = [&](const QString& label, const QStringList& items) {
        auto* box = new QComboBox;
        box->addItems(items);
        box->setMinimumWidth(220);
        form->addRow(label, box);
        window.lines.append(label + QLatin1Char(' ') + items.first());
    };
    const auto number = [&](const QString& label, int value, const QString& suffix) {
        auto* box = new QSpinBox;
        // The range comes before the value: a spin box goes from 0 to 99 at first and would turn
        // the 100 of "Scale" into 99.
        box->setRange(1, 999);
        box->setValue(value);
        box->setSuffix(suffix);
        box->setMinimumWidth(90);
        form->addRow(label, box);
        // text() is what the box shows, suffix included, so the line is "Scale 100 %"; it has to
        // be read after the value and the suffix are set.
        window.lines.append(label + QLatin1Char(' ') + box->text());
    };
    choice(QStringLiteral("Printer"), {QStringLiteral("Office laser (second floor)"), QStringLiteral("Save as PDF")});
    number(QStringLiteral("Copies"), 2, {});
    choice(QStringLiteral("Pages"), {QStringLiteral("All pages"), QStringLiteral("Current page")});
    choice(QStringLiteral("Paper size"), {QStringLiteral("A4"), QStringLiteral("Letter")});
    number(QStringLiteral("Scale"), 100, QStringLiteral(" %"));
    column->addLayout(form);
    // Buttons with icons, as a desktop theme draws a dialog's buttons.
    auto* buttons = new QHBoxLayout;
    // Takes up the free width on the left and so pushes the buttons to the right edge.
    buttons->addStretch(1);
    QStringList row;
    for (const auto& [text, icon] : {std::pair{QStringLiteral("Preview"), QStyle::SP_FileDialogContentsView},
                                     std::pair{QStringLiteral("Print"), QStyle::SP_DialogSaveButton},
                                     std::pair{QStringLiteral("Cancel"), QStyle::SP_DialogCancelButton}}) {
        // The icon comes from the style in force at this moment, which is why main sets the style
        // before it calls the layout function.
        auto* button = new QPushButton(QApplication::style()->standardIcon(icon), text);
        buttons->addWidget(button);
        row.append(text);
    }
    column->addLayout(buttons);
    window.lines.append(row.join(QLatin1Char(' ')));
    return window;
}

Window files()
{
    Window window{std::make_unique<QWidget>(), {}};
    auto* column = new QVBoxLayout(window.widget.get());
    column->setContentsMargins(8, 8, 8, 8);
    auto* tree = new QTreeWidget;
    tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Modified")});
    window.lines.append(QStringLiteral("Name Size Modified"));
    // Makes an item under `parent`, or at the top level when it is null, and returns it so that
    // others can be put under it. The constructors add the item to the tree, which then owns it.
    const auto add = [&](QTreeWidgetItem* parent, const QStringList& fields) {
        auto* item = parent ? new QTreeWidgetItem(parent, fields) : new QTreeWidgetItem(tree, fields);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        QStringList shown = fields;
        // A folder has no size. Its empty field is dropped before joining, which would otherwise
        // leave two spaces: "Documents 12 Dec 2026".
        shown.removeAll(QString());
        window.lines.append(shown.join(QLatin1Char(' ')));
        return item;
    };
    // The calls follow the opened tree from top to bottom, each folder right before its content,
    // since the lines are appended in the order of the calls.
    QTreeWidgetItem* documents = add(nullptr, {QStringLiteral("Documents"), {}, QStringLiteral("12 Dec 2026")});
    add(documents, {QStringLiteral("budget.ods"), QStringLiteral("24 KB"), QStringLiteral("3 Dec 2026")});
    add(documents, {QStringLiteral("letter.odt"), QStringLiteral("11 KB"), QStringLiteral("9 Dec 2026")});
    QTreeWidgetItem* reports = add(documents, {QStringLiteral("Reports"), {}, QStringLiteral("12 Dec 2026")});
    add(reports, {QStringLiteral("summary-2026.pdf"), QStringLiteral("1.2 MB"), QStringLiteral("12 Dec 2026")});
    QTreeWidgetItem* pictures = add(nullptr, {QStringLiteral("Pictures"), {}, QStringLiteral("30 Nov 2026")});
    add(pictures, {QStringLiteral("holiday.jpg"), QStringLiteral("3.4 MB"), QStringLiteral("2 Aug 2026")});
    add(pictures, {QStringLiteral("scan-0042.png"), QStringLiteral("812 KB"), QStringLiteral("30 Nov 2026")});
    add(nullptr, {QStringLiteral("notes.txt"), QStringLiteral("2 KB"), QStringLiteral("17 Dec 2026")});
    // Items are closed when they are made, so this comes after the last of them; a folder left
    // closed would hide lines that the file lists.
    tree->expandAll();
    tree->setColumnWidth(0, 220);
    tree->setColumnWidth(1, 80);
    // The lines are one header and nine items, so the height is 24 + 24 × 9 = 240. It has to be
    // worked out after every item has added its line.
    tree->setFixedSize(440, 24 + 24 * int(window.lines.size() - 1));
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(tree);
    return window;
}

// The foot of the library window after a take whose sound server did not answer (or with the status given),
// the take's details beside it.
Window library(const QString& statusText)
{
    Window window{std::make_unique<QWidget>(), {}};
    auto* row = new QHBoxLayout(window.widget.get());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* sidebar = new QWidget;
    sidebar->setFixedWidth(180);
    auto* rows = new QVBoxLayout(sidebar);
    rows->setContentsMargins(12, 8, 12, 8);
    // The stretch above the buttons keeps them at the foot of the sidebar.
    rows->addStretch(1);
    for (const auto& [title, symbol] : {std::pair{QStringLiteral("Vesk Cloud"), QStringLiteral("cloud")},
                                        std::pair{QStringLiteral("Report a bug"), QStringLiteral("bubble.left")}}) {
        auto* button = new QPushButton(title);
        Symbols::apply(button, symbol);
        SidebarButtonStyle::apply(button);
        rows->addWidget(button);
        window.lines.append(title);
    }
    row->addWidget(sidebar);
    row->addWidget(Divider::make(Qt::Vertical));

    auto* main = new QWidget;
    auto* mainColumn = new QVBoxLayout(main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);
    mainColumn->addStretch(1);
    mainColumn->addWidget(Divider::make(Qt::Horizontal));
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 12, 24, 12);
    footer->setSpacing(8);
    auto* symbol = new QLabel;
    Symbols::apply(symbol, QStringLiteral("internaldrive"));
    footer->addWidget(symbol);
    // Small as captions are: 11 pixels, which the scale of 1.5 set in main turns into 16.5 on the
    // screen.
    QFont caption = main->font();
    caption.setPixelSize(11);
    auto* status = new PlainLabel(statusText.isEmpty() ? QStringLiteral("The sound server did not answer, so this recording has no system audio or microphone audio.")
                                                        : statusText);
    // The status may wrap to three rows at most, so its lines are known only from what the label
    // really shows.
    status->setMaximumLineCount(3);
    status->setFont(caption);
    status->setForegroundRole(QPalette::PlaceholderText);
    // The status takes all the width that the symbol and the note leave, so the length of the note
    // also decides where the status wraps.
    footer->addWidget(status, 1);
    auto* saved = new PlainLabel(QStringLiteral("Saved on this computer"));
    saved->setFont(caption);
    saved->setForegroundRole(QPalette::PlaceholderText);
    footer->addWidget(saved);
    mainColumn->addLayout(footer);
    // A fixed width, so that the wrapping does not depend on the size the window happens to get.
    main->setFixedWidth(560);
    row->addWidget(main);

    auto* details = new QWidget;
    details->setFixedWidth(320);
    auto* detailsColumn = new QVBoxLayout(details);
    detailsColumn->setContentsMargins(16, 4, 16, 8);
    auto* buttons = new QHBoxLayout;
    for (const auto& [title, kind] : {std::pair{QStringLiteral("Edit"), VeskButtonStyle::Kind::primary},
                                      std::pair{QStringLiteral("Copy"), VeskButtonStyle::Kind::secondary},
                                      std::pair{QStringLiteral("Save…"), VeskButtonStyle::Kind::secondary}}) {
        buttons->addWidget(VeskButtonStyle::button(title, kind, details));
    }
    buttons->addStretch(1);
    detailsColumn->addLayout(buttons);
    detailsColumn->addWidget(Divider::make(Qt::Horizontal));
    auto* drag = new QLabel(QStringLiteral("Drag to share the original MP4. Space to preview."));
    drag->setFont(caption);
    drag->setForegroundRole(QPalette::PlaceholderText);
    detailsColumn->addWidget(drag);
    row->addWidget(details);
    window.widget->setFixedHeight(90);
    // The status wraps where its width puts it.
    window.shownLines = [sidebarLines = window.lines, status, saved, drag] {
        // `sidebarLines` holds the two sidebar titles, the only lines appended above. Each row of
        // the status becomes a line, then come the note beside it and the details pane, whose
        // three buttons share one line.
        return sidebarLines + status->shownText().split(QLatin1Char('\n')) +
               QStringList{saved->text(), QStringLiteral("Edit Copy Save…"), drag->text()};
    };
    return window;
}

} // namespace

int main(int argc, char** argv)
{
    // The program's name and four arguments, with the library status as an optional fifth.
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: %s <preferences|mailbox|print|files|library> <light|dark> <window title> <lines file> [library status]\n",
                     argv[0]);
        return 2;
    }
    const QString layout = QString::fromLocal8Bit(argv[1]);
    // Any word other than "dark" gives the light look; it is not reported as a mistake.
    const bool dark = QByteArray(argv[2]) == "dark";
    // Vesk's window on a screen at one and a half times the scale: its captions are small.
    if (layout == QLatin1String("library")) qputenv("QT_SCALE_FACTOR", "1.5");
    // Qt takes the scale factor from the environment when the application starts, so the variable
    // has to be set before this object is made.
    QApplication app(argc, argv);
    // A fixed font and size, set before any widget exists, so the desktop's own font does not
    // change the layout.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    // Only the chosen function is called, so no widgets are made for the other layouts. A status
    // that is not given is passed on as empty, for which library() puts in its own sentence.
    const std::map<QString, std::function<Window()>> layouts{
        {QStringLiteral("preferences"), preferences}, {QStringLiteral("mailbox"), mailbox}, {QStringLiteral("print"), print},
        {QStringLiteral("files"), files},
        {QStringLiteral("library"), [status = QString::fromLocal8Bit(argc == 6 ? argv[5] : "")] { return library(status); }}};
    const auto make = layouts.find(layout);
    if (make == layouts.end()) {
        std::fprintf(stderr, "no layout %s\n", argv[1]);
        return 2;
    }
    if (layout == QLatin1String("library")) {
        QApplication::setPalette(Theme::palette(dark ? ColorScheme::dark : ColorScheme::light));
    } else {
        // The style comes before the palette, because the light palette is asked of the style now
        // in force.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
    }
    // Declared after `app` and so destroyed before it, as widgets must not outlive the application
    // object.
    Window window = make->second();
    window.widget->setWindowTitle(QString::fromLocal8Bit(argv[3]));
    window.widget->move(0, 0);
    window.widget->show();
    // Lets the events of showing the window run, so that the layouts have placed the buttons and
    // wrapped the status before `shownLines` reads them.
    QCoreApplication::processEvents();
    QFile lines(QString::fromLocal8Bit(argv[4]));
    if (!lines.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", argv[4]);
        return 1;
    }
    // Lines taken from the shown window win over those noted while building. They are written as
    // UTF-8, since "Save…" is not plain ASCII, with a newline after the last one too.
    lines.write(((window.shownLines ? window.shownLines() : window.lines).join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // Closed here, not at the end of main: exec() runs as long as the window stays open, and until
    // then the lines could still be waiting in the file's buffer.
    lines.close();
    return app.exec();
}
