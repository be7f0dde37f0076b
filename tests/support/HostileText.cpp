/*
 * Supplies texts full of markup and direction controls, and works out what a tool tip shows for a
 * text.
 */
#include "support/HostileText.h"

#include <QTextDocument>

namespace vesk::test {

QStringList hostileTexts()
{
    return {QStringLiteral("<img src=\"/usr/share/pixmaps/debian-logo.png\"><b>BOLD</b> evil\u202Egnp.exe"),
            QStringLiteral("<a href=\"https://example.com\">link</a> &amp; <i>tilted</i>"),
            QStringLiteral("R&D \u2067\u05E9\u05DC\u05D5\u05DD\u2069 <br>line"),
            QStringLiteral("<qt>plain?</qt>\u202Dforced\u202C")};
}

QString shownToolTip(const QString& toolTip)
{
    QTextDocument document;
    // Uses Qt's own guess at rich text: "<b>A</b>" is read as markup and comes back as "A", while
    // "R&D" stays as it is.
    if (Qt::mightBeRichText(toolTip)) document.setHtml(toolTip);
    else document.setPlainText(toolTip);
    return document.toPlainText();
}

} // namespace vesk::test
