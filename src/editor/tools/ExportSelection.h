#pragma once

#include "library/ImageExportOptions.h"

#include <QObject>

namespace vesk {

// The choices of one export while its panel is open: the options area edits them, the export reads them
// once the panel has closed.
class ExportSelection : public QObject {
    Q_OBJECT
public:
    explicit ExportSelection(const ImageExportOptions& defaults, QObject* parent = nullptr);

    const ImageExportOptions& options() const { return options_; }
    void setOptions(const ImageExportOptions& options);

Q_SIGNALS:
    void optionsChanged();

private:
    ImageExportOptions options_;
};

} // namespace vesk
