#pragma once

#include <QWidget>

namespace vesk {

class EditorDocument;

// The saved-styles section at the top of the inspector's Canvas page. For now it holds nothing: the list
// of saved styles and their actions arrive with the styles store.
class CaptureStylesSection : public QWidget {
    Q_OBJECT
public:
    explicit CaptureStylesSection(EditorDocument& doc, QWidget* parent = nullptr);
};

} // namespace vesk
