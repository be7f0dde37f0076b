#pragma once

#include "editor/document/CropAspect.h"
#include "editor/document/Annotation.h"
#include "editor/document/OverlayPictureCache.h"
#include "editor/tools/ComparisonSnapshot.h"
#include "editor/tools/HighlightDetecting.h"
#include "editor/tools/ImageRegions.h"
#include "editor/tools/OverlayInput.h"
#include "editor/tools/PreparedOverlay.h"
#include "library/CaptureItem.h"
#include "library/CapturePresentation.h"
#include "platform/FileIdentity.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

class QKeyEvent;
class QMimeData;
class QPainter;
class QThreadPool;

namespace vesk {

class AppModel;
class SmartHighlightModel;
struct EditorProject;

// The model of one screenshot open in the editor: the base image, the marks over it in image pixels, the
// selection, the settings for new marks, the framing, the crop and smart-selection state, the status line,
// whole-document undo and the background pixel task. Lives on the main thread; every published property
// notifies on every assignment, also of an equal value, and the change rules of `tool`, `selectedID`,
// `annotations` and the base image run inside the assignment.
class EditorDocument : public QObject {
    Q_OBJECT
    Q_PROPERTY(vesk::EditTool tool READ tool WRITE setTool NOTIFY toolChanged)
    Q_PROPERTY(vesk::Ink ink READ ink WRITE setInk NOTIFY inkChanged)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)
    Q_PROPERTY(bool shapeFilled READ shapeFilled WRITE setShapeFilled NOTIFY shapeFilledChanged)
    Q_PROPERTY(vesk::ArrowStyle arrowStyle READ arrowStyle WRITE setArrowStyle NOTIFY arrowStyleChanged)
    Q_PROPERTY(bool curvedArrow READ curvedArrow WRITE setCurvedArrow NOTIFY curvedArrowChanged)
    Q_PROPERTY(bool smoothPen READ smoothPen WRITE setSmoothPen NOTIFY smoothPenChanged)
    Q_PROPERTY(bool snapToGuides READ snapToGuides WRITE setSnapToGuides NOTIFY snapToGuidesChanged)
    Q_PROPERTY(QString textValue READ textValue WRITE setTextValue NOTIFY textValueChanged)
    Q_PROPERTY(double textSize READ textSize WRITE setTextSize NOTIFY textSizeChanged)
    Q_PROPERTY(vesk::AnnotationTextStyle textStyle READ textStyle WRITE setTextStyle NOTIFY textStyleChanged)
    Q_PROPERTY(bool smartHighlightEnabled READ smartHighlightEnabled WRITE setSmartHighlightEnabled NOTIFY smartHighlightEnabledChanged)
    Q_PROPERTY(int highlightSourceRevision READ highlightSourceRevision WRITE setHighlightSourceRevision NOTIFY highlightSourceRevisionChanged)
    Q_PROPERTY(QString background READ background WRITE setBackground NOTIFY backgroundChanged)
    Q_PROPERTY(double padding READ padding WRITE setPadding NOTIFY paddingChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool shadow READ shadow WRITE setShadow NOTIFY shadowChanged)
    Q_PROPERTY(std::optional<QImage> customBackground READ customBackground WRITE setCustomBackground NOTIFY customBackgroundChanged)
    Q_PROPERTY(bool importingBackground READ importingBackground WRITE setImportingBackground NOTIFY importingBackgroundChanged)
    Q_PROPERTY(QList<vesk::Annotation> annotations READ annotations WRITE setAnnotations NOTIFY annotationsChanged)
    Q_PROPERTY(QString info READ info WRITE setInfo NOTIFY infoChanged)
    Q_PROPERTY(int revision READ revision WRITE setRevision NOTIFY revisionChanged)
    Q_PROPERTY(std::optional<QUuid> selectedID READ selectedID WRITE setSelectedID NOTIFY selectedIDChanged)
    Q_PROPERTY(double magnifierZoom READ magnifierZoom WRITE setMagnifierZoom NOTIFY magnifierZoomChanged)
    Q_PROPERTY(bool choosingMagnifierSource READ choosingMagnifierSource WRITE setChoosingMagnifierSource NOTIFY choosingMagnifierSourceChanged)
    Q_PROPERTY(bool exporting READ exporting WRITE setExporting NOTIFY exportingChanged)
    Q_PROPERTY(std::optional<vesk::ImageRegions::Selection> regionSelection READ regionSelection WRITE setRegionSelection NOTIFY regionSelectionChanged)
    Q_PROPERTY(std::optional<QRectF> cropSelection READ cropSelection WRITE setCropSelection NOTIFY cropSelectionChanged)
    Q_PROPERTY(vesk::CropAspect cropAspect READ cropAspect WRITE setCropAspect NOTIFY cropAspectChanged)
    Q_PROPERTY(double selectionTolerance READ selectionTolerance WRITE setSelectionTolerance NOTIFY selectionToleranceChanged)
    Q_PROPERTY(bool processingPixels READ processingPixels WRITE setProcessingPixels NOTIFY processingPixelsChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    // One undo state. Images are shared, never copied; the marks are a value copy.
    struct Snapshot {
        QImage base;
        QList<Annotation> annotations;
        QString background;
        double padding = 0;
        double radius = 0;
        bool shadow = true;
        std::optional<QImage> customBackground;
        std::optional<QUuid> selectedID;
    };

    // The result of one background pixel operation.
    struct Erased {
        QImage image;
    };
    struct OverlayReady {
        PreparedOverlay prepared;
        std::optional<QPointF> center;
    };
    using PixelResult = std::variant<ImageRegions::Selection, Erased, OverlayReady>;
    // A pixel operation runs off the main thread on the flattened image; it may fail with an exception and
    // may poll `cancelled` to stop early with CancellationError.
    using PixelOperation = std::function<PixelResult(const QImage& flattened, const std::function<bool()>& cancelled)>;

    // An editor project that existed but was refused when the document opened (a newer version, damage, a
    // base image that does not decode). Saving must keep that file as a recovery copy before replacing it.
    struct RefusedProject {
        QString path;
        QString reason;
    };

    // What saving writes: the base, the marks and the framing, whose picture is the custom background
    // whatever the background's name. Taken on the main thread, usable on any.
    struct Content {
        QImage base;
        QList<Annotation> annotations;
        CapturePresentation framing;
    };

    // What opening reads: the editor project's content when it can be used, else the capture's picture
    // (null when that cannot be read either), and the project that exists but was refused.
    struct Opened {
        QImage image;
        std::optional<Content> project;
        std::optional<RefusedProject> refused;
        // The capture's picture file as it was when opened: saving never replaces one that changed since.
        std::optional<FileIdentity> imageIdentity;
    };

    static constexpr int undoLimit = 30;

    // Reads the editor project at `projectPath` (when given), and the capture's picture at `imagePath` only
    // when there is no project to use. Blocking, for any thread.
    static Opened read(const QString& imagePath, const std::optional<QString>& projectPath);
    // Why saving refuses to replace a capture picture that changed since the editor opened it.
    static QString imageChangedSentence();
    // Threads of the editor's own for reading and saving documents, two at once: Qt's shared pool must stay
    // free for the work that painting hands to it and waits for.
    static QThreadPool& fileThreads();

    // Builds the document from the capture's image and record. When `projectPath` names an editor project
    // that can be read, its base image, marks and framing are taken over; otherwise the document starts
    // from the image alone, and a project that exists but is refused is remembered in `refusedProject`.
    EditorDocument(QImage image, CaptureItem item, std::optional<QString> projectPath,
                   std::shared_ptr<HighlightDetecting> highlightDetector, QObject* parent = nullptr);
    // The same from what `read` found.
    EditorDocument(Opened opened, CaptureItem item, std::shared_ptr<HighlightDetecting> highlightDetector,
                   QObject* parent = nullptr);
    ~EditorDocument() override;

    EditTool tool() const { return m_tool; }
    void setTool(EditTool tool);
    const Ink& ink() const { return m_ink; }
    void setInk(const Ink& ink);
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);
    bool shapeFilled() const { return m_shapeFilled; }
    void setShapeFilled(bool filled);
    ArrowStyle arrowStyle() const { return m_arrowStyle; }
    void setArrowStyle(ArrowStyle style);
    bool curvedArrow() const { return m_curvedArrow; }
    void setCurvedArrow(bool curved);
    bool smoothPen() const { return m_smoothPen; }
    void setSmoothPen(bool smooth);
    bool snapToGuides() const { return m_snapToGuides; }
    void setSnapToGuides(bool snap);
    const QString& textValue() const { return m_textValue; }
    void setTextValue(const QString& text);
    double textSize() const { return m_textSize; }
    void setTextSize(double size);
    const AnnotationTextStyle& textStyle() const { return m_textStyle; }
    void setTextStyle(const AnnotationTextStyle& style);
    bool smartHighlightEnabled() const { return m_smartHighlightEnabled; }
    void setSmartHighlightEnabled(bool enabled);
    int highlightSourceRevision() const { return m_highlightSourceRevision; }
    void setHighlightSourceRevision(int revision);
    const QString& background() const { return m_background; }
    void setBackground(const QString& background);
    double padding() const { return m_padding; }
    void setPadding(double padding);
    double radius() const { return m_radius; }
    void setRadius(double radius);
    bool shadow() const { return m_shadow; }
    void setShadow(bool shadow);
    const std::optional<QImage>& customBackground() const { return m_customBackground; }
    void setCustomBackground(const std::optional<QImage>& picture);
    bool importingBackground() const { return m_importingBackground; }
    void setImportingBackground(bool importing);
    const QList<Annotation>& annotations() const { return m_annotations; }
    void setAnnotations(const QList<Annotation>& annotations);
    const QString& info() const { return m_info; }
    void setInfo(const QString& info);
    int revision() const { return m_revision; }
    void setRevision(int revision);
    const std::optional<QUuid>& selectedID() const { return m_selectedID; }
    void setSelectedID(const std::optional<QUuid>& id);
    double magnifierZoom() const { return m_magnifierZoom; }
    void setMagnifierZoom(double zoom);
    bool choosingMagnifierSource() const { return m_choosingMagnifierSource; }
    void setChoosingMagnifierSource(bool choosing);
    bool exporting() const { return m_exporting; }
    void setExporting(bool exporting);
    const std::optional<ImageRegions::Selection>& regionSelection() const { return m_regionSelection; }
    void setRegionSelection(const std::optional<ImageRegions::Selection>& selection);
    const std::optional<QRectF>& cropSelection() const { return m_cropSelection; }
    void setCropSelection(const std::optional<QRectF>& rect);
    CropAspect cropAspect() const { return m_cropAspect; }
    // Chooses the aspect and reshapes the crop rectangle (the image when there is none) to the largest
    // rectangle of that shape inside it.
    void setCropAspect(CropAspect aspect);
    double selectionTolerance() const { return m_selectionTolerance; }
    void setSelectionTolerance(double tolerance);
    bool processingPixels() const { return m_processingPixels; }
    void setProcessingPixels(bool processing);

    SmartHighlightModel& smartHighlighter() const { return *m_smartHighlighter; }
    const QImage& base() const { return m_base; }
    const CaptureItem& item() const { return m_item; }
    const std::optional<RefusedProject>& refusedProject() const { return m_refusedProject; }
    const std::optional<QUuid>& pixelOperationID() const { return m_pixelOperationID; }
    const QList<Snapshot>& undoStack() const { return m_undoStack; }
    const QList<Snapshot>& redoStack() const { return m_redoStack; }
    bool hasAnnotationGesture() const { return m_annotationGesture.has_value(); }

    // Framing.
    CapturePresentation captureStyle() const;
    // Takes over a saved style as the framing, with one undo step; refuses with a VeskError.
    void applyStyle(const CapturePresentation& presentation, const QString& name);

    // Undo.
    Snapshot snapshot() const;
    void restore(const Snapshot& snapshot);
    void checkpoint();
    void undo();
    void redo();
    void beginAnnotationGesture();
    void finishAnnotationGesture(bool cancel);
    void cancelPixelOperation();
    void invalidateHighlightSource();
    // Detects the text of the image with every mark but highlights drawn over it, unless snapping is off or
    // a pixel operation is about to replace the image.
    QCoro::Task<> prepareSmartHighlight(bool retry);

    // Selection.
    std::optional<Annotation> selectedAnnotation() const;
    std::optional<Annotation> selectedMagnifier() const;
    std::optional<Annotation> selectedOverlay() const;
    std::optional<Annotation> selectedResizable() const;
    bool canDuplicateAnnotation() const;
    // Width ÷ height of the crop aspect for the current image; none for a free crop.
    std::optional<double> cropRatio() const;

    // Editing operations: each records one undo step after its own refusals and before its first change.
    void add(Annotation annotation);
    void nudgeSelected(double dx, double dy);
    void deleteSelected();
    void selectTool(EditTool tool);
    void updateText(const QString& text, const Annotation& annotation);
    void changeArrowCurve(bool curved);
    void bendSelectedArrow(double dx, double dy);
    bool duplicateSelected();

    // Style changes of the selected mark and the defaults for new marks. Without `recordUndo` the change
    // joins the undo step taken before it (a colour dragged in the colour panel is one step).
    void changeStyle(std::optional<Ink> ink, std::optional<double> width, std::optional<bool> filled, bool recordUndo = true);
    void changeArrowStyle(ArrowStyle style);
    void changePenSmoothing(bool smoothed);

    // Rendering, saving and export. `renderAnnotations` draws the base image with every mark and then
    // `extra` on top, at a scale kept within 0.02...1, leaving out the text mark named by `omittingText`;
    // `render` frames that picture on the background. None when no bitmap can be made. Below full size a
    // large picture's base is scaled on a worker: until `scaledBaseReady`, the picture comes at the scale
    // before (framed at that scale), or not at all the first time.
    std::optional<QImage> renderAnnotations(const std::optional<Annotation>& extra, double scale,
                                            const std::optional<QUuid>& omittingText);
    std::optional<QImage> render(const std::optional<Annotation>& extra, double scale, const std::optional<QUuid>& omittingText);
    // Stores the framed picture and the editable project in the library (the shared model when none is
    // given); the outcome is in `info`. Pictures are rendered and encoded off the main thread; nothing is
    // written when the library already holds this content. The document may change meanwhile: what was
    // current when the save started is what is written.
    QCoro::Task<bool> save(AppModel* model);
    // The sentence that refuses a save now (an edit, export or save still running; a crop not applied).
    std::optional<QString> saveRefusal() const;
    // Whether the library holds the content as it is now: as opened, or as last saved.
    bool isSaved() const;
    bool saving() const { return m_saving; }
    Content content() const;
    // The base with every mark at full size, framed: what `render` makes at scale 1 without an extra mark,
    // for any thread. None when no bitmap can be made.
    static std::optional<QImage> framedPicture(const Content& content);
    // Keeps the framed picture and the editable project in a folder of the library's Recovery files, with a
    // notice for the next start, and returns the folder: for a quit that cannot wait for a save that fails.
    // Throws when they cannot be kept.
    QString keepInRecovery(AppModel* model);
    // Hands the framed picture to the export dialog; `export` itself is a reserved word.
    void exportImage();

    // The zoom of the selected callout, kept within 1.5...8.
    void setMagnifierZoom(double zoom, bool recordUndo);

    // Text styles of the selected text box and of new text.
    AnnotationTextStyle currentTextStyle() const;
    double currentTextSize() const;
    void changeTextStyle(const std::function<void(AnnotationTextStyle&)>& change, std::optional<Ink> ink, std::optional<double> size);
    void applyTextAppearance(TextAppearance appearance);
    // Ctrl+B, Ctrl+I and Ctrl+U on a selected text box; true when the key was handled.
    bool handleTextStyleKey(const QKeyEvent& event);

    // The crop tool. `handleCropKey` answers whether the key was a crop key and was handled; `setCropSize`
    // whether the typed width (or height) was accepted.
    bool handleCropKey(const QKeyEvent& event, bool editingText);
    bool setCropSize(const QString& text, bool width);
    void applyCrop();
    void nudgeCrop(double dx, double dy);
    // Cuts the rectangle, rounded outwards to whole pixels, out of the flattened image.
    void crop(const QRectF& rect);

    // Background pixel tasks: at most one runs; its result lands only while it is still the current task
    // and nothing was edited meanwhile. Every outcome is reported in `info`.
    QCoro::Task<> processPixels(QString message, PixelOperation operation);
    QCoro::Task<> selectRegion(QPointF point);
    QCoro::Task<> erase(QRectF rect);
    // Region pixels and colours of the flattened image.
    void pick(const QPointF& point);
    void setMagnifierSource(const QPointF& point);

    // Image overlays. `pasteOverlay` takes the clipboard's (or a drop's) contents.
    void chooseOverlay();
    void pasteOverlay(const QMimeData* pasteboard, std::optional<QPointF> center);
    QCoro::Task<> importOverlay(OverlayInput input, std::optional<QPointF> center);
    // Throws a VeskError when the embedded pictures would exceed their budget.
    void addOverlay(const PreparedOverlay& prepared, std::optional<QPointF> center);
    void setOverlayOpacity(double opacity, bool recordUndo);
    void resizeSelectedResizable(double width);
    void orderSelectedOverlay(bool front);
    // The state a before/after GIF of the selected overlay is made from; throws a VeskError sentence when
    // no image overlay is selected.
    ComparisonSnapshot comparisonSnapshot() const;

    // Whole-image transforms of the flattened image; the marks become pixels, one undo step restores them.
    // A 64-bit width, so a typed 4294967297 is refused rather than narrowed to 1.
    void resize(qint64 width);
    void rotate();
    void flip(bool horizontal);

    // Asks for a picture file and makes it the custom framing background, loaded off the main thread.
    void chooseBackground();

Q_SIGNALS:
    // Any published property was assigned.
    void changed();
    void toolChanged();
    void inkChanged();
    void lineWidthChanged();
    void shapeFilledChanged();
    void arrowStyleChanged();
    void curvedArrowChanged();
    void smoothPenChanged();
    void snapToGuidesChanged();
    void textValueChanged();
    void textSizeChanged();
    void textStyleChanged();
    void smartHighlightEnabledChanged();
    void highlightSourceRevisionChanged();
    void backgroundChanged();
    void paddingChanged();
    void radiusChanged();
    void shadowChanged();
    void customBackgroundChanged();
    void importingBackgroundChanged();
    void annotationsChanged();
    void infoChanged();
    void revisionChanged();
    void selectedIDChanged();
    void magnifierZoomChanged();
    void choosingMagnifierSourceChanged();
    void exportingChanged();
    void regionSelectionChanged();
    void cropSelectionChanged();
    void cropAspectChanged();
    void selectionToleranceChanged();
    void processingPixelsChanged();
    void savingChanged();
    // The base of a large picture is scaled for the canvas now: a render at that scale shows it.
    void scaledBaseReady();

private:
    // Which content the library holds: pictures by identity, as comparing their pixels would cost about
    // what saving them does.
    struct ContentKey {
        qint64 base = 0;
        QList<Annotation> annotations;
        QString background;
        double padding = 0;
        double radius = 0;
        bool shadow = true;
        qint64 customBackground = 0;

        bool operator==(const ContentKey&) const = default;
        static ContentKey of(const Content& content);
    };
    // The editable project of the content.
    static EditorProject project(const Content& content);

    struct AnnotationGesture {
        QList<Snapshot> undo;
        QList<Snapshot> redo;
        Snapshot before;
    };

    template<typename T>
    void publish(T& field, T value, void (EditorDocument::*signal)());

    void step(QList<Snapshot>& from, QList<Snapshot>& to, const QString& sentence);
    void setBase(const QImage& image);
    void setSaving(bool saving);
    // The project's base, marks and framing, or why an existing project is refused; blocking.
    static std::variant<std::monostate, Content, RefusedProject> readProject(const QString& path);
    QRectF imageRect() const;
    std::optional<QRectF> fittedCrop() const;

    qsizetype indexOf(const QUuid& id) const;
    // Whether the embedded pictures stay within 64 MiB of PNG and 32,000,000 pixels with these added.
    bool overlayBudgetAllows(qint64 extraBytes, double extraPixels) const;
    std::optional<QImage> flattened();
    // Makes the transformed flattened image the base: one undo step, the marks become pixels.
    void commitTransform(const QImage& image, bool clearSelection);
    QCoro::Task<> loadBackground(QString path);
    void applyPixelResult(const PixelResult& result);
    void replaceAnnotation(qsizetype index, const Annotation& annotation);
    void drawAnnotations(const QList<Annotation>& annotations, QPainter& painter);
    void drawAnnotations(const QList<Annotation>& marks, QImage& picture);
    // None also when `cancel` is set before it is done.
    static std::optional<QImage> scaledBase(const QImage& base, double scale, const std::atomic<bool>* cancel = nullptr);
    // The base at the scale for the picture cache. A large picture's is made on a worker: `scaling` is set
    // (and none returned) until it is done.
    std::optional<QImage> cacheBase(double scale, bool& scaling);
    // Makes the scale wanted in `m_scaledBase` on the worker, and then the one wanted by then, until it is made.
    QCoro::Task<> scaleBaseInBackground();
    // The picture of renderAnnotations and the scale it is at.
    std::optional<std::pair<QImage, double>> annotatedPicture(const std::optional<Annotation>& extra, double scale,
                                                              const std::optional<QUuid>& omittingText);
    std::optional<QImage> drawnPicture(const QList<Annotation>& marks, double scale);
    // Brings the cached picture up to the current marks by drawing again only where they changed; false
    // when the change cannot be confined (then the picture is drawn whole).
    bool patchAnnotationCache();

    EditTool m_tool = EditTool::arrow;
    Ink m_ink{1.0, 0.31, 0.28, 1.0};
    double m_lineWidth = 5;
    bool m_shapeFilled = false;
    ArrowStyle m_arrowStyle = ArrowStyle::solid;
    bool m_curvedArrow = false;
    bool m_smoothPen = true;
    bool m_snapToGuides = true;
    QString m_textValue;
    double m_textSize = 40;
    AnnotationTextStyle m_textStyle;
    bool m_smartHighlightEnabled = true;
    SmartHighlightModel* m_smartHighlighter = nullptr;
    int m_highlightSourceRevision = 0;
    QString m_background = QStringLiteral("None");
    double m_padding = 64;
    double m_radius = 18;
    bool m_shadow = true;
    std::optional<QImage> m_customBackground;
    bool m_importingBackground = false;
    QList<Annotation> m_annotations;
    QString m_info = QStringLiteral("Drag on the image to annotate.");
    int m_revision = 0;
    std::optional<QUuid> m_selectedID;
    double m_magnifierZoom = 2;
    bool m_choosingMagnifierSource = false;
    bool m_exporting = false;
    std::optional<ImageRegions::Selection> m_regionSelection;
    std::optional<QRectF> m_cropSelection;
    CropAspect m_cropAspect = CropAspect::free;
    double m_selectionTolerance = 12;
    bool m_processingPixels = false;
    // Set to ask the running pixel task to stop; the task always runs to its end and reports.
    std::shared_ptr<std::atomic<bool>> m_pixelCancel;
    std::optional<QUuid> m_pixelOperationID;
    QImage m_base;
    // The picture with every mark at one scale, the marks it shows (they lag behind `m_annotations` until
    // the next render) and the base alone at that scale, which a change is redrawn from.
    struct AnnotationCache {
        double scale = 1;
        QImage picture;
        QList<Annotation> marks;
        QImage base;
    };
    std::optional<AnnotationCache> m_annotationCache;
    // A large picture's base scaled on a worker for the cache, while and after it is made; `source` is the
    // cache key of the base it is made from.
    struct ScaledBase {
        double scale = 1;
        qint64 source = 0;
        bool done = false;
        std::optional<QImage> image;
    };
    std::optional<ScaledBase> m_scaledBase;
    // Set to stop the scaling on the worker, which runs while this is held.
    std::shared_ptr<std::atomic<bool>> m_scalingCancel;
    OverlayPictureCache m_overlayCache;
    const CaptureItem m_item;
    QList<Snapshot> m_undoStack;
    QList<Snapshot> m_redoStack;
    std::optional<AnnotationGesture> m_annotationGesture;
    std::optional<RefusedProject> m_refusedProject;
    // The capture's picture file as this editor last read or wrote it; none when not known.
    std::optional<FileIdentity> m_imageIdentity;
    bool m_saving = false;
    ContentKey m_savedKey;
};

template<typename T>
void EditorDocument::publish(T& field, T value, void (EditorDocument::*signal)())
{
    field = std::move(value);
    Q_EMIT(this->*signal)();
    Q_EMIT changed();
}

} // namespace vesk
