#pragma once

#include <QAbstractButton>

namespace vesk {

// One backdrop choice of the inspector: the swatch of the backdrop (43 high, rounded, bordered in the
// accent colour while it is the chosen backdrop) above its caption. The chosen state is only shown
// (`setChecked` from a refresh); a click never toggles it.
class BackdropTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int swatchHeight = 43;

    explicit BackdropTile(const QString& name, QWidget* parent = nullptr);

    const QString& name() const { return name_; }
    // The name, except "Original" for "None".
    QString caption() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    QString name_;
};

} // namespace vesk
