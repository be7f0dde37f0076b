/*
 * Holds the state of one image being edited: the base picture, the marks, the framing and the tool
 * settings. A document opens from a saved project if that can be read and otherwise from the plain
 * capture, and it remembers a key of that content to tell later whether anything differs. Setters
 * store a value and announce it, and those that touch the picture or the marks also drop results
 * computed from the old ones. Undo works on whole snapshots, so checkpoint() has to run before an
 * edit, and a gesture groups many changes into one step that can be cancelled.
 */
#include "editor/document/EditorDocument.h"

#include "editor/document/EditorCropGeometry.h"
#include "editor/document/EditorProject.h"
#include "editor/tools/SmartHighlightModel.h"
#include "library/Files.h"
#include "library/VeskError.h"
#include "platform/ImageInput.h"

#include <QBuffer>
#include <QImageReader>
#include <QStringList>
#include <QThreadPool>

#include <cmath>
#include <utility>

namespace vesk {

namespace {

// Doubles as the background value that needs a picture to go with it: captureStyle() and
// applyStyle() compare against it.
const QString customImageName = QStringLiteral("Custom image");

// The first image of encoded bytes, or none.
std::optional<QImage> firstImage(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

// Whether the marks other than highlights are equal, in order; stops at the first difference.
bool sameMarksBesideHighlights(const QList<Annotation>& a, const QList<Annotation>& b)
{
    // Gives the index of the first mark from i on that is not a highlight, or the list's size when
    // there is none.
    const auto next = [](const QList<Annotation>& marks, qsizetype i) {
        while (i < marks.size() && marks[i].tool == EditTool::highlight) ++i;
        return i;
    };
    qsizetype i = next(a, 0);
    qsizetype j = next(b, 0);
    while (i < a.size() && j < b.size()) {
        if (!(a[i] == b[j])) return false;
        i = next(a, i + 1);
        j = next(b, j + 1);
    }
    // Both lists must run out together, as a mark left over in either is a difference. Arrow,
    // highlight, text equals arrow, text.
    return i == a.size() && j == b.size();
}

} // namespace

EditorDocument::EditorDocument(QImage image, CaptureItem item, std::optional<QString> projectPath,
                               std::shared_ptr<HighlightDetecting> highlightDetector, QObject* parent)
    : EditorDocument(
          [&] {
              // Reads the project before the members are built, on the calling thread. The given
              // image is used just when no project was loaded, whether it was absent or refused.
              Opened opened;
              if (projectPath) {
                  auto project = readProject(*projectPath);
                  if (auto* content = std::get_if<Content>(&project)) opened.project = std::move(*content);
                  if (auto* refused = std::get_if<RefusedProject>(&project)) opened.refused = std::move(*refused);
              }
              if (!opened.project) opened.image = std::move(image);
              return opened;
          }(),
          std::move(item), std::move(highlightDetector), parent)
{
}

EditorDocument::EditorDocument(Opened opened, CaptureItem item, std::shared_ptr<HighlightDetecting> highlightDetector,
                               QObject* parent)
    : QObject(parent)
    , m_smartHighlighter(new SmartHighlightModel(std::move(highlightDetector), this))
    , m_base(std::move(opened.image))
    , m_item(std::move(item))
    , m_imageIdentity(opened.imageIdentity)
{
    if (opened.refused) {
        m_refusedProject = std::move(opened.refused);
        // Said at once: the editor shows the plain capture, and saving will replace that project.
        setInfo(m_refusedProject->reason + QStringLiteral(" Saving keeps that project in Recovery and starts a new one."));
    }
    if (Content* project = opened.project ? &*opened.project : nullptr) {
        m_base = std::move(project->base);
        setAnnotations(project->annotations);
        setBackground(project->framing.background);
        setPadding(project->framing.padding);
        setRadius(project->framing.radius);
        setShadow(project->framing.shadow);
        if (project->framing.customImage) setCustomBackground(project->framing.customImage);
    }
    // Taken after the project's content is in place, so a document that was just opened counts as
    // saved.
    m_savedKey = ContentKey::of(content());
}

// Gathers what the private constructor needs without touching any document. A refused project does
// not stop it: the capture's picture is read as well, so there is something to show.
EditorDocument::Opened EditorDocument::read(const QString& imagePath, const std::optional<QString>& projectPath)
{
    Opened opened;
    try {
        opened.imageIdentity = FileIdentity::of(imagePath);
    } catch (const std::exception&) {
        // Unknown: saving then compares nothing.
    }
    if (projectPath) {
        auto project = readProject(*projectPath);
        if (auto* content = std::get_if<Content>(&project)) opened.project = std::move(*content);
        if (auto* refused = std::get_if<RefusedProject>(&project)) opened.refused = std::move(*refused);
    }
    // The capture's own picture is the project's base, framed and marked: not read when the project serves.
    if (opened.project) return opened;
    QFile file;
    // When the file cannot be opened, the image stays null and the caller gets the rest of the
    // result.
    if (!ImageInput::openRegularFile(file, QFile::encodeName(imagePath))) return opened;
    QImageReader reader(&file);
    opened.image = reader.read();
    return opened;
}

// A pixel task or a scaling still running is asked to stop; its result can no longer land.
EditorDocument::~EditorDocument()
{
    if (m_pixelCancel) *m_pixelCancel = true;
    if (m_scalingCancel) *m_scalingCancel = true;
}

// Three outcomes: nothing when no file exists, the content when it is readable, or a refusal with
// the sentence to show. A failed read becomes a refusal instead of an exception.
std::variant<std::monostate, EditorDocument::Content, EditorDocument::RefusedProject>
EditorDocument::readProject(const QString& path)
{
    const auto refuse = [&](const QString& reason) { return RefusedProject{path, reason}; };
    EditorProject project;
    {
        // The file's bytes go as soon as they are decoded, and the base's PNG once it is a picture.
        QByteArray bytes;
        try {
            // Tested before reading, so that a capture without a project is not reported as a
            // refused one.
            if (Files::kind(path) == Files::Kind::Absent) return std::monostate();
            bytes = Files::readAll(path);
        } catch (const std::exception& error) {
            return refuse(describe(error));
        }
        try {
            project = EditorProject::decode(bytes);
        } catch (const VeskError& error) {
            return refuse(error.sentence());
        }
    }
    // The version must match exactly, so a lower number is refused as well as a higher one.
    if (project.version != EditorProject::currentVersion) {
        return refuse(QStringLiteral("The editable project was saved in format version %1, which this version of Vesk cannot read.").arg(project.version));
    }
    std::optional<QImage> projectBase = firstImage(std::exchange(project.basePNG, {}));
    if (!projectBase) return refuse(QStringLiteral("The base image of the editable project could not be decoded."));

    Content content;
    content.base = std::move(*projectBase);
    content.annotations = std::move(project.annotations);
    content.framing.background = project.background;
    content.framing.padding = project.padding;
    content.framing.radius = project.radius;
    // A project that does not say whether it has a shadow gets one.
    content.framing.shadow = project.shadow.value_or(true);
    // A background picture that cannot be decoded leaves the framing without one, whereas an
    // undecodable base refuses the whole project.
    if (project.backgroundPNG) content.framing.customImage = firstImage(*project.backgroundPNG);
    return content;
}

QThreadPool& EditorDocument::fileThreads()
{
    // Created on first use and never destroyed, so exiting does not wait in the pool's destructor
    // for running tasks. At most two tasks run at a time.
    static QThreadPool* threads = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(2);
        return created;
    }();
    return *threads;
}

// Copying is cheap because QImage and QList share their data until one side is modified. The
// custom picture is included even when another background is chosen, unlike in captureStyle().
EditorDocument::Content EditorDocument::content() const
{
    Content content;
    content.base = m_base;
    content.annotations = m_annotations;
    content.framing.background = m_background;
    content.framing.padding = m_padding;
    content.framing.radius = m_radius;
    content.framing.shadow = m_shadow;
    content.framing.customImage = m_customBackground;
    return content;
}

// Pictures are compared by QImage's cache key, which copies share and a modification changes, so
// no pixels are read. Two separately decoded pictures differ even when they look the same. 0
// stands for no custom picture.
EditorDocument::ContentKey EditorDocument::ContentKey::of(const Content& content)
{
    const CapturePresentation& framing = content.framing;
    return ContentKey{content.base.cacheKey(), content.annotations, framing.background, framing.padding, framing.radius,
                      framing.shadow, framing.customImage ? framing.customImage->cacheKey() : 0};
}

// Compares content instead of keeping a dirty flag, so undoing back to the saved state answers
// true again: snapshots share the picture and with it the key.
bool EditorDocument::isSaved() const
{
    return ContentKey::of(content()) == m_savedKey;
}

void EditorDocument::setTool(EditTool tool)
{
    publish(m_tool, tool, &EditorDocument::toolChanged);
    // State that belongs to one tool is dropped on switching to another, so a region, a magnifier
    // choice or a crop frame does not linger under the wrong tool.
    if (tool != EditTool::smartSelect) setRegionSelection(std::nullopt);
    if (tool != EditTool::select) setChoosingMagnifierSource(false);
    if (tool != EditTool::crop) setCropSelection(std::nullopt);
}

void EditorDocument::setInk(const Ink& ink) { publish(m_ink, ink, &EditorDocument::inkChanged); }
void EditorDocument::setLineWidth(double width) { publish(m_lineWidth, width, &EditorDocument::lineWidthChanged); }
void EditorDocument::setShapeFilled(bool filled) { publish(m_shapeFilled, filled, &EditorDocument::shapeFilledChanged); }
void EditorDocument::setArrowStyle(ArrowStyle style) { publish(m_arrowStyle, style, &EditorDocument::arrowStyleChanged); }
void EditorDocument::setCurvedArrow(bool curved) { publish(m_curvedArrow, curved, &EditorDocument::curvedArrowChanged); }
void EditorDocument::setSmoothPen(bool smooth) { publish(m_smoothPen, smooth, &EditorDocument::smoothPenChanged); }
void EditorDocument::setSnapToGuides(bool snap) { publish(m_snapToGuides, snap, &EditorDocument::snapToGuidesChanged); }
void EditorDocument::setTextValue(const QString& text) { publish(m_textValue, text, &EditorDocument::textValueChanged); }
void EditorDocument::setTextSize(double size) { publish(m_textSize, size, &EditorDocument::textSizeChanged); }
void EditorDocument::setTextStyle(const AnnotationTextStyle& style) { publish(m_textStyle, style, &EditorDocument::textStyleChanged); }
void EditorDocument::setSmartHighlightEnabled(bool enabled) { publish(m_smartHighlightEnabled, enabled, &EditorDocument::smartHighlightEnabledChanged); }
void EditorDocument::setHighlightSourceRevision(int revision) { publish(m_highlightSourceRevision, revision, &EditorDocument::highlightSourceRevisionChanged); }
void EditorDocument::setBackground(const QString& background) { publish(m_background, background, &EditorDocument::backgroundChanged); }
void EditorDocument::setPadding(double padding) { publish(m_padding, padding, &EditorDocument::paddingChanged); }
void EditorDocument::setRadius(double radius) { publish(m_radius, radius, &EditorDocument::radiusChanged); }
void EditorDocument::setShadow(bool shadow) { publish(m_shadow, shadow, &EditorDocument::shadowChanged); }
void EditorDocument::setCustomBackground(const std::optional<QImage>& picture) { publish(m_customBackground, picture, &EditorDocument::customBackgroundChanged); }
void EditorDocument::setImportingBackground(bool importing) { publish(m_importingBackground, importing, &EditorDocument::importingBackgroundChanged); }
void EditorDocument::setInfo(const QString& info) { publish(m_info, info, &EditorDocument::infoChanged); }
void EditorDocument::setRevision(int revision) { publish(m_revision, revision, &EditorDocument::revisionChanged); }
void EditorDocument::setMagnifierZoom(double zoom) { publish(m_magnifierZoom, zoom, &EditorDocument::magnifierZoomChanged); }
void EditorDocument::setChoosingMagnifierSource(bool choosing) { publish(m_choosingMagnifierSource, choosing, &EditorDocument::choosingMagnifierSourceChanged); }
void EditorDocument::setExporting(bool exporting) { publish(m_exporting, exporting, &EditorDocument::exportingChanged); }
void EditorDocument::setRegionSelection(const std::optional<ImageRegions::Selection>& selection) { publish(m_regionSelection, selection, &EditorDocument::regionSelectionChanged); }
void EditorDocument::setCropSelection(const std::optional<QRectF>& rect) { publish(m_cropSelection, rect, &EditorDocument::cropSelectionChanged); }
void EditorDocument::setSelectionTolerance(double tolerance) { publish(m_selectionTolerance, tolerance, &EditorDocument::selectionToleranceChanged); }
void EditorDocument::setProcessingPixels(bool processing) { publish(m_processingPixels, processing, &EditorDocument::processingPixelsChanged); }
void EditorDocument::setSaving(bool saving) { publish(m_saving, saving, &EditorDocument::savingChanged); }

void EditorDocument::setSelectedID(const std::optional<QUuid>& id)
{
    publish(m_selectedID, id, &EditorDocument::selectedIDChanged);
    // Runs on every call, even when the same mark is selected again, so choosing a magnifier
    // source does not carry over.
    setChoosingMagnifierSource(false);
}

void EditorDocument::setAnnotations(const QList<Annotation>& annotations)
{
    // Keeps the old list for the comparison below, which decides whether text detection is still
    // valid. Adding or moving a highlight leaves it valid; moving an arrow does not.
    const QList<Annotation> previous = std::exchange(m_annotations, annotations);
    Q_EMIT annotationsChanged();
    Q_EMIT changed();
    // The cached picture stays: the next render redraws it where the marks changed.
    // Text detection analyses the image with every mark but highlights, so only those marks matter.
    if (!sameMarksBesideHighlights(previous, m_annotations)) invalidateHighlightSource();
}

// Drops whatever was computed from or placed on the old pixels: the cached picture, both
// selections and the text detection. It takes no snapshot, so an edit that should be undoable
// calls checkpoint() first.
void EditorDocument::setBase(const QImage& image)
{
    m_base = image;
    m_annotationCache.reset();
    setRegionSelection(std::nullopt);
    setCropSelection(std::nullopt);
    invalidateHighlightSource();
}

void EditorDocument::invalidateHighlightSource()
{
    // The analysis is cancelled before its map and state are cleared. The higher revision then
    // tells listeners that the source is a different one.
    m_smartHighlighter->cancel();
    m_smartHighlighter->setMap(std::nullopt);
    m_smartHighlighter->setState(SmartHighlightModel::State::idle);
    setHighlightSourceRevision(m_highlightSourceRevision + 1);
}

QCoro::Task<> EditorDocument::prepareSmartHighlight(bool retry)
{
    if (!m_smartHighlightEnabled || m_processingPixels) co_return;
    // The analysis gets its own copy of the picture and marks, so later edits do not alter its
    // input. Highlights are left out, which is why changing them need not invalidate the result.
    HighlightSource source{m_base, {}};
    for (const Annotation& mark : m_annotations) {
        if (mark.tool != EditTool::highlight) source.annotations.append(mark);
    }
    QCoro::Task<> analysing = m_smartHighlighter->analyze(std::move(source), retry);
    co_await std::move(analysing);
}

QRectF EditorDocument::imageRect() const
{
    return QRectF(0, 0, m_base.width(), m_base.height());
}

std::optional<double> EditorDocument::cropRatio() const
{
    return CropAspects::ratio(m_cropAspect, m_base.width(), m_base.height());
}

std::optional<QRectF> EditorDocument::fittedCrop() const
{
    // The free aspect has no ratio and yields the whole image; square on 1920 × 1080 yields 1080 ×
    // 1080 in the middle. An empty image yields none.
    return EditorCropGeometry::fitted(imageRect(), imageRect(), cropRatio());
}

CapturePresentation EditorDocument::captureStyle() const
{
    CapturePresentation presentation;
    presentation.background = m_background;
    presentation.padding = m_padding;
    presentation.radius = m_radius;
    presentation.shadow = m_shadow;
    // A picture kept from earlier is passed on just while the background names it.
    if (m_background == customImageName) presentation.customImage = m_customBackground;
    return presentation;
}

void EditorDocument::applyStyle(const CapturePresentation& presentation, const QString& name)
{
    const auto inRange = [](double value) { return std::isfinite(value) && value >= 0 && value <= 500; };
    // Everything is checked before the checkpoint, so a refused style leaves the document and its
    // history untouched. NaN fails the range test too, and a custom image background must bring
    // its picture.
    if (m_processingPixels || !CapturePresentation::backgrounds().contains(presentation.background) || !inRange(presentation.padding) || !inRange(presentation.radius)
        || (presentation.background == customImageName && !presentation.customImage)) {
        throw VeskError(QStringLiteral("This style cannot be applied to the current image."));
    }
    checkpoint();
    setBackground(presentation.background);
    setPadding(presentation.padding);
    setRadius(presentation.radius);
    setShadow(presentation.shadow);
    // Replaces the current picture even when the style has none, so a custom picture does not
    // survive another style; undo brings it back.
    setCustomBackground(presentation.customImage);
    setInfo(QStringLiteral("Applied %1.").arg(name));
}

EditorDocument::Snapshot EditorDocument::snapshot() const
{
    return Snapshot{m_base, m_annotations, m_background, m_padding, m_radius, m_shadow, m_customBackground, m_selectedID};
}

void EditorDocument::restore(const Snapshot& snapshot)
{
    // Comes first, so that a running pixel operation is stopped before the picture it works on is
    // replaced.
    cancelPixelOperation();
    setBase(snapshot.base);
    setAnnotations(snapshot.annotations);
    setBackground(snapshot.background);
    setPadding(snapshot.padding);
    setRadius(snapshot.radius);
    setShadow(snapshot.shadow);
    setCustomBackground(snapshot.customBackground);
    // Set after the marks, so listeners that look the selected mark up find the restored list.
    setSelectedID(snapshot.selectedID);
    setRegionSelection(std::nullopt);
    // setBase() cleared the crop frame, and while the crop tool is active a new one is needed. It
    // is fitted to the restored picture's size, so it must come after setBase().
    if (m_tool == EditTool::crop) setCropSelection(fittedCrop());
    setRevision(m_revision + 1);
}

// Call this before changing anything, as it stores the state to come back to. Beyond the limit the
// oldest states fall away first.
void EditorDocument::checkpoint()
{
    m_undoStack.append(snapshot());
    while (m_undoStack.size() > undoLimit) m_undoStack.removeFirst();
    // A fresh edit starts a new branch, so states that were undone earlier can no longer be
    // redone.
    m_redoStack.clear();
    setRevision(m_revision + 1);
}

void EditorDocument::undo()
{
    step(m_undoStack, m_redoStack, QStringLiteral("Undid the last edit."));
}

void EditorDocument::redo()
{
    step(m_redoStack, m_undoStack, QStringLiteral("Redid the last edit."));
}

// Undo and redo: an open gesture is cancelled instead; otherwise the newest state of one history is
// restored and the current one goes onto the other.
void EditorDocument::step(QList<Snapshot>& from, QList<Snapshot>& to, const QString& sentence)
{
    if (m_annotationGesture) return finishAnnotationGesture(true);
    if (from.isEmpty()) return;
    const Snapshot target = from.takeLast();
    // The current state must be stored before restore() overwrites it, or the step could not be
    // reversed.
    to.append(snapshot());
    restore(target);
    // Set last, because restore() may have put up the message of a cancelled pixel operation.
    setInfo(sentence);
}

void EditorDocument::beginAnnotationGesture()
{
    // A second call during an open gesture does nothing, so the state from the gesture's real
    // start is kept.
    if (m_annotationGesture) return;
    // Both histories are copied before checkpoint(), which clears redo and may drop the oldest
    // undo state. Cancelling can then bring them back exactly.
    m_annotationGesture = AnnotationGesture{m_undoStack, m_redoStack, snapshot()};
    checkpoint();
}

void EditorDocument::finishAnnotationGesture(bool cancel)
{
    if (!m_annotationGesture) return;
    // Empties the member before anything is restored, so code reached through the restore's
    // signals sees no open gesture.
    const AnnotationGesture gesture = *std::exchange(m_annotationGesture, std::nullopt);
    // When the gesture is kept, the checkpoint from its beginning remains and one undo takes back
    // the whole gesture.
    if (!cancel) return;
    m_undoStack = gesture.undo;
    m_redoStack = gesture.redo;
    restore(gesture.before);
    setInfo(QStringLiteral("Edit cancelled."));
}

void EditorDocument::cancelPixelOperation()
{
    // Without a running operation nothing happens, so restore() can call this each time without
    // showing a stray message.
    if (!m_processingPixels) return;
    // The flag is raised before the pointer is let go, since afterwards this document could no
    // longer reach it.
    if (m_pixelCancel) *m_pixelCancel = true;
    m_pixelCancel.reset();
    m_pixelOperationID.reset();
    setProcessingPixels(false);
    setInfo(QStringLiteral("Canceled. Your screenshot is unchanged."));
}

} // namespace vesk
