#pragma once

#include <QString>

namespace vesk {

// The player behind the recording editor's preview, as the editor model drives it.
class PreviewPlayer {
public:
    virtual ~PreviewPlayer() = default;

    // Shows the plain recording, paused at its start, until an edited composition replaces it.
    virtual void open(const QString& path) = 0;
};

} // namespace vesk
