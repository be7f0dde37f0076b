#pragma once

#include "styles/SavedCaptureStyle.h"

#include <QAbstractButton>

namespace vesk {

class CaptureStylePreview;
class PlainLabel;
class CaptureStyles;

// One saved style in the styles section: its preview 64 points tall above its name, a plain button that
// applies the style, with the style's actions on a right click.
class CaptureStyleTile : public QAbstractButton {
    Q_OBJECT
public:
    CaptureStyleTile(const SavedCaptureStyle& style, CaptureStyles& styles, QWidget* parent = nullptr);

    const SavedCaptureStyle& savedStyle() const;
    void setSavedStyle(const SavedCaptureStyle& style);

    CaptureStylePreview* preview() const { return preview_; }
    PlainLabel* nameLabel() const { return name_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    void describeStyle();

    CaptureStylePreview* preview_;
    PlainLabel* name_;
};

} // namespace vesk
