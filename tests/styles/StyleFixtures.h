/*
 * Shared helpers for the style tests: ready-made styles, looks and pictures, and a fixture that
 * gives each test its own folder on disk. The fixture reads and writes the index as raw bytes, so
 * tests can plant broken content and see exactly what was stored.
 */
#pragma once

#include "library/CapturePresentation.h"
#include "library/Files.h"
#include "library/UuidText.h"
#include "styles/SavedCaptureStyle.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk::testing {

// Sets a picture id only for "Custom image", the pairing validate() demands, so the result is
// valid as long as the name and background are. Each call makes a new id.
inline SavedCaptureStyle savedStyle(const QString& name, const QString& background = QStringLiteral("Mint"))
{
    SavedCaptureStyle style;
    style.id = QUuid::createUuid();
    style.name = name;
    style.background = background;
    style.padding = 48;
    style.radius = 12;
    style.shadow = true;
    if (background == QLatin1String("Custom image")) style.imageID = QUuid::createUuid();
    return style;
}

// The values are passed by position, so their order must follow CapturePresentation.
inline CapturePresentation look(const QString& background = QStringLiteral("Mint"), double padding = 48, std::optional<QImage> picture = std::nullopt)
{
    return CapturePresentation{background, padding, 12, true, std::move(picture)};
}

inline QImage picture(int width, int height, QColor colour = QColor(30, 120, 200))
{
    // A new QImage holds uninitialised pixels until it is filled.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// A styles folder inside a fresh temporary folder; the folder itself does not exist until something is written.
class StylesFolder : public ::testing::Test {
protected:
    QString directory() const { return root_.filePath(QStringLiteral("Vesk/Styles")); }
    QString indexPath() const { return directory() + QStringLiteral("/styles.json"); }

    void writeIndex(const QByteArray& bytes) const
    {
        // QFile does not create missing folders.
        QDir().mkpath(directory());
        QFile file(indexPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QByteArray indexBytes() const
    {
        QFile file(indexPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The names of the pictures in the folder.
    QStringList pictures() const { return QDir(directory()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name); }

    // Deletes the folder and its contents when the test ends.
    QTemporaryDir root_;
};

} // namespace vesk::testing
