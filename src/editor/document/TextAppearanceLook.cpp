/*
 * Fixed lookups from a text appearance to its colours and corner radius. Fill and ink are chosen
 * as pairs: dark ink on the pale boxes, white on the dark one, so change them together.
 */
#include "editor/document/TextAppearanceLook.h"

#include <algorithm>

namespace vesk {

std::optional<QColor> TextAppearanceLook::fill(TextAppearance appearance)
{
    switch (appearance) {
    case TextAppearance::marker:
        return QColor::fromRgbF(1.00f, 0.88f, 0.36f);
    case TextAppearance::light:
        return QColor(Qt::white);
    case TextAppearance::dark:
        return QColor::fromRgbF(0.10f, 0.12f, 0.14f);
    case TextAppearance::accent:
        return QColor::fromRgbF(0.66f, 0.91f, 0.81f);
    case TextAppearance::plain:
    case TextAppearance::outline:
    case TextAppearance::shadow:
        break;
    }
    return std::nullopt;
}

double TextAppearanceLook::cornerRadius(TextAppearance appearance, double fontSize)
{
    // Grows with the text up to a limit: size 20 gives 4, and from size 60 on it stays at 12.
    return appearance == TextAppearance::marker ? 2 : std::min(0.2 * fontSize, 12.0);
}

Ink TextAppearanceLook::ink(TextAppearance appearance)
{
    switch (appearance) {
    case TextAppearance::plain:
        return Ink{0, 0, 0, 1};
    case TextAppearance::marker:
    case TextAppearance::light:
    case TextAppearance::accent:
        return Ink{0.08, 0.10, 0.12, 1};
    case TextAppearance::dark:
    case TextAppearance::outline:
    case TextAppearance::shadow:
        break;
    }
    // White ink serves the dark box and the unfilled outline and shadow appearances.
    return Ink{1, 1, 1, 1};
}

} // namespace vesk
