/*
 * Holds the options of one export and announces new ones once stored, staying silent for equal
 * ones.
 */
#include "editor/tools/ExportSelection.h"

namespace vesk {

ExportSelection::ExportSelection(const ImageExportOptions& defaults, QObject* parent)
    : QObject(parent)
    , options_(defaults)
{
}

void ExportSelection::setOptions(const ImageExportOptions& options)
{
    if (options == options_) return;
    options_ = options;
    Q_EMIT optionsChanged();
}

} // namespace vesk
