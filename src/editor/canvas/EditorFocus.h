#pragma once

class QWidget;

namespace vesk::EditorFocus {

// Ends typing in the window that holds `inside`: a field or the inline text editor gives up the focus (the
// inline editor commits its text), and the keys go to the window's canvas again, so tool keys work at once.
// A control reached by the keyboard keeps the focus.
void resign(QWidget* inside);

} // namespace vesk::EditorFocus
