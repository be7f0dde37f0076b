/*
 * Breaks outside text into the lines that fit and paints them itself. Painting, shownText(),
 * heightForWidth() and the tooltip all get their lines from lines(), so what is measured and what
 * is drawn agree. Nothing is cached: a change of text, line limit or font asks for new geometry
 * and checks the tooltip again, and a resize checks the tooltip too.
 */
#include "ui/PlainLabel.h"

#include "ui/PlainText.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace vesk {

PlainLabel::PlainLabel(const QString& text, QWidget* parent)
    : QFrame(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setText(text);
}

void PlainLabel::setText(const QString& text)
{
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    updateToolTip();
    update();
}

void PlainLabel::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void PlainLabel::setMaximumLineCount(int lines)
{
    maximumLines_ = std::max(1, lines);
    // A single line has one right height; with more lines the height depends on the width, so the
    // layout must be free to vary it.
    setSizePolicy(sizePolicy().horizontalPolicy(), maximumLines_ > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    updateGeometry();
    updateToolTip();
    update();
}

// One line is simply elided at its end. Several are wrapped first, and only if that cuts the text
// is a path in it shortened, a little more each round, until the whole sentence fits.
QStringList PlainLabel::lines(int width, bool* cut) const
{
    // Line breaks of outside text would make lines that the label has no room for.
    QString text = PlainText::shown(text_);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (cut) *cut = false;
    if (maximumLines_ == 1) {
        const QString shown = fontMetrics().elidedText(text, Qt::ElideRight, width);
        if (cut) *cut = shown != text;
        return {shown};
    }
    bool shortened = false;
    QStringList shown = wrapped(text, width, &shortened);
    if (!shortened) return shown;
    // A path in a sentence that does not fit loses its middle first, so the sentence is read to its end with
    // the path's start and its file name; the tooltip has it whole.
    qsizetype start = -1;
    qsizetype length = 0;
    // Finds the longest run between spaces that holds a "/"; of equal ones the first wins. Without
    // any, start stays -1 and the plain wrapping with its cut end is returned.
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = text.indexOf(QLatin1Char(' '), at);
        if (end < 0) end = text.size();
        if (end - at > length && QStringView(text).mid(at, end - at).contains(QLatin1Char('/'))) {
            start = at;
            length = end - at;
        }
        at = end + 1;
    }
    constexpr qsizetype shortestPath = 24;
    // Each round keeps four characters fewer, half from the path's start and the rest from its
    // end. A path of 40 is tried with 36 (18 + 18), 32, 28 and 24; one shorter than 28 is left
    // whole. If even the last try is too long, its end is cut by wrapped().
    for (qsizetype keep = length - 4; start >= 0 && shortened && keep >= shortestPath; keep -= 4) {
        const qsizetype head = keep / 2;
        shown = wrapped(text.left(start + head) + QStringLiteral("…") + text.mid(start + length - (keep - head)), width, &shortened);
    }
    // Set even when the last try fitted: the path has lost its middle, so the tooltip is still
    // needed.
    if (cut) *cut = true;
    return shown;
}

QStringList PlainLabel::wrapped(const QString& text, int width, bool* cut) const
{
    QTextLayout layout(text, font());
    QTextOption option;
    // A word wider than the label is broken inside rather than running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    *cut = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Reached on the first line already when the limit is 1. The layout's own break is ignored
        // here, so that the ellipsis stands for everything left over.
        if (shown.size() == maximumLines_ - 1) {
            // The last line takes all that is left, cut to fit.
            const QString rest = text.mid(line.textStart()).trimmed();
            shown.append(fontMetrics().elidedText(rest, Qt::ElideRight, width));
            *cut = shown.last() != rest;
            break;
        }
        shown.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return shown;
}

QString PlainLabel::shownText() const
{
    return lines(contentsRect().width()).join(QLatin1Char('\n'));
}

bool PlainLabel::hasHeightForWidth() const
{
    return maximumLines_ > 1;
}

int PlainLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // The margins come off so that the width matches the contentsRect() that paintEvent() wraps
    // in. Three lines at a spacing of 16 with margins of 4 above and below give 56.
    const auto count = std::max<qsizetype>(1, lines(width - margins.left() - margins.right()).size());
    return int(count) * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

QSize PlainLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // Asks for room for the whole text on one line, whatever the line limit is.
    return QSize(fontMetrics().horizontalAdvance(text_) + margins.left() + margins.right() + 1,
                 fontMetrics().height() + margins.top() + margins.bottom());
}

QSize PlainLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    // Room for the ellipsis alone, so a long title can be squeezed by the layout instead of
    // forcing its window wide.
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")) + margins.left() + margins.right(),
                 fontMetrics().height() + margins.top() + margins.bottom());
}

void PlainLabel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // The active colours are used in an inactive window too; only disabling the label changes
    // them.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    if (maximumLines_ == 1) {
        painter.drawText(contentsRect(), int(alignment_) | Qt::TextSingleLine, shownText());
        return;
    }
    const QStringList shown = lines(contentsRect().width());
    const int lineSpacing = fontMetrics().lineSpacing();
    const int height = int(shown.size()) * lineSpacing;
    int top = contentsRect().top();
    // The lines are placed as one block: two of 16 in a height of 60 start 14 down. Top alignment
    // needs no shift.
    if (alignment_ & Qt::AlignVCenter) top += (contentsRect().height() - height) / 2;
    else if (alignment_ & Qt::AlignBottom) top += contentsRect().height() - height;
    for (const QString& line : shown) {
        painter.drawText(QRect(contentsRect().left(), top, contentsRect().width(), lineSpacing),
                         int(alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine, line);
        top += lineSpacing;
    }
}

void PlainLabel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The width decides whether the text is cut, and so whether there is a tooltip.
    updateToolTip();
}

void PlainLabel::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        updateToolTip();
    }
}

void PlainLabel::updateToolTip()
{
    bool cut = false;
    lines(contentsRect().width(), &cut);
    setToolTip(cut ? PlainText::toolTip(text_) : QString());
}

} // namespace vesk
