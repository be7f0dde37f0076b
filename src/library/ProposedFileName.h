#pragma once

#include <QString>

namespace vesk {

// A file name to propose in a save panel for a capture's title: its first 120 characters as the user sees
// them, with "/", ":" and control characters turned into "-" and leading dots dropped, so the name stays
// one visible file in the chosen folder; "Capture" when nothing is left. Then "." and the extension.
QString proposedFileName(const QString& title, const QString& extension);
// The same name without "." and an extension, for names that add their own ending.
QString proposedFileStem(const QString& title);

} // namespace vesk
