#pragma once

#include <QByteArray>
#include <QMimeData>

namespace vesk {

// Clipboard content for a picture held as its PNG bytes: image/png goes out as those bytes, and the
// picture is decoded only for a reader that asks for it or for another picture type, then let go of
// again. A large capture on the clipboard then costs its file size, not its decoded pixels.
class PngMimeData : public QMimeData {
public:
    explicit PngMimeData(QByteArray png);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QByteArray png_;
};

} // namespace vesk
