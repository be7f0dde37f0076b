/*
 * Edits a crop by aspect ratio or typed size. The document holds the crop; the fields hold only
 * text, which is committed by Enter, by losing the focus or by Apply. While a field has the focus,
 * crop changes reported by the document leave the text alone; otherwise sync() writes the current
 * size into both fields. Clearing the focus is therefore a commit in itself, and some methods do
 * it first so that a typed size lands before their own change.
 */
#include "editor/views/CropControls.h"

#include "editor/document/CropAspect.h"
#include "editor/document/EditorCropGeometry.h"
#include "editor/document/EditorDocument.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace vesk {

namespace {

QString aspectTitle(CropAspect aspect)
{
    switch (aspect) {
    case CropAspect::free: return QStringLiteral("Freeform");
    case CropAspect::original: return QStringLiteral("Original");
    case CropAspect::square: return QStringLiteral("1:1 · Square");
    case CropAspect::landscape: return QStringLiteral("16:9 · Landscape");
    case CropAspect::portrait: return QStringLiteral("9:16 · Portrait");
    case CropAspect::classic: return QStringLiteral("4:3 · Standard");
    case CropAspect::photo: return QStringLiteral("3:2 · Photo");
    }
    return {};
}

QLineEdit* sizeField(const QString& title, const QString& accessible, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(title);
    field->setAccessibleName(accessible);
    field->setFixedWidth(52);
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(field->font().pointSizeF());
    field->setFont(digits);
    return field;
}

QLabel* unitLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

CropControls::CropControls(std::shared_ptr<EditorDocument> doc, QWidget* parent)
    : QWidget(parent)
    , doc_(std::move(doc))
    , aspect_(new QComboBox(this))
    , width_(sizeField(QStringLiteral("Width"), QStringLiteral("Crop width in pixels"), this))
    , height_(sizeField(QStringLiteral("Height"), QStringLiteral("Crop height in pixels"), this))
    , reset_(new QPushButton(QStringLiteral("Reset"), this))
    , cancel_(new QPushButton(QStringLiteral("Cancel"), this))
    , apply_(new QPushButton(QStringLiteral("Apply"), this))
{
    auto* row = new QHBoxLayout(this);
    row->setSpacing(12);
    aspect_->setAccessibleName(QStringLiteral("Crop aspect ratio"));
    aspect_->setFixedWidth(151);
    // Row n is the nth entry of allCases(); chooseAspect() and the index lookups below depend on
    // that order.
    for (const CropAspect aspect : CropAspects::allCases()) aspect_->addItem(aspectTitle(aspect));
    row->addWidget(aspect_);
    auto* size = new QHBoxLayout;
    size->setSpacing(6);
    size->addWidget(width_);
    size->addWidget(unitLabel(QStringLiteral("×"), this));
    size->addWidget(height_);
    size->addWidget(unitLabel(QStringLiteral("px"), this));
    row->addLayout(size);
    reset_->setFlat(true);
    reset_->setToolTip(QStringLiteral("Restore the largest crop with this aspect ratio"));
    row->addWidget(reset_);
    row->addSpacing(8);
    row->addStretch(1);
    row->addWidget(cancel_);
    apply_->setDefault(true);
    row->addWidget(apply_);
    // Reached by Tab; a click leaves the keyboard focus where it is, so Apply still sees the field being typed in.
    for (auto* button : {reset_, cancel_, apply_}) button->setFocusPolicy(Qt::TabFocus);

    // activated is sent only for the user's choice, so the setCurrentIndex() calls below do not
    // come back as a new aspect.
    connect(aspect_, &QComboBox::activated, this, &CropControls::chooseAspect);
    connect(width_, &QLineEdit::returnPressed, this, [this] { commitField(true); });
    connect(height_, &QLineEdit::returnPressed, this, [this] { commitField(false); });
    connect(reset_, &QPushButton::clicked, this, &CropControls::resetCrop);
    connect(cancel_, &QPushButton::clicked, this, &CropControls::cancelCrop);
    connect(apply_, &QPushButton::clicked, this, &CropControls::applyCrop);
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, &CropControls::focusChanged);
    connect(doc_.get(), &EditorDocument::cropSelectionChanged, this, [this] {
        apply_->setEnabled(doc_->cropSelection().has_value());
        if (!focusedField()) sync();
    });
    connect(doc_.get(), &EditorDocument::cropAspectChanged, this,
            [this] { aspect_->setCurrentIndex(int(CropAspects::allCases().indexOf(doc_->cropAspect()))); });
    aspect_->setCurrentIndex(int(CropAspects::allCases().indexOf(doc_->cropAspect())));
    apply_->setEnabled(doc_->cropSelection().has_value());
    sync();
}

// Empty when neither field has the focus, true for the width, false for the height. A bare test of
// the result asks only whether a field is focused, so the height's false still counts as yes.
std::optional<bool> CropControls::focusedField() const
{
    const QWidget* focus = QApplication::focusWidget();
    if (focus == width_) return true;
    if (focus == height_) return false;
    return std::nullopt;
}

// Taking the focus away while the widget is taken apart reports a focus change to a half-destroyed bar.
CropControls::~CropControls()
{
    // Qt would drop the connection by itself only in ~QObject(), after the child fields are gone.
    disconnect(focusWatch_);
}

void CropControls::sync()
{
    const std::optional<QRectF> crop = doc_->cropSelection();
    // Cut off, not rounded: a width of 640.9 shows 640. Without a crop both fields show 0.
    width_->setText(QString::number(crop ? qint64(std::trunc(crop->width())) : 0));
    height_->setText(QString::number(crop ? qint64(std::trunc(crop->height())) : 0));
}

void CropControls::clearFieldFocus()
{
    // clearFocus() reports the change at once, so focusChanged() has committed the text before
    // this returns.
    if (focusedField()) QApplication::focusWidget()->clearFocus();
}

void CropControls::focusChanged(QWidget* old, QWidget*)
{
    // Leaving a field commits what it holds, accepted or not, and shows the crop again.
    if (old != width_ && old != height_) return;
    // A null old widget was turned away above, as neither field is null. The text is read as a
    // property because old is a plain QWidget pointer.
    doc_->setCropSize(old->property("text").toString(), old == width_);
    sync();
}

void CropControls::chooseAspect(int row)
{
    // Commits a typed size under the old aspect, before the new one is set.
    clearFieldFocus();
    if (row < 0 || row >= CropAspects::allCases().size()) return;
    doc_->setCropAspect(CropAspects::allCases().at(row));
    sync();
}

void CropControls::commitField(bool width)
{
    // An accepted size gives up the focus, which commits the same text once more through
    // focusChanged(). A refused one keeps the focus, but sync() replaces its text with the crop's
    // current size.
    if (doc_->setCropSize((width ? width_ : height_)->text(), width)) clearFieldFocus();
    sync();
}

void CropControls::resetCrop()
{
    // Done first, so that a pending size cannot overwrite the reset crop afterwards.
    clearFieldFocus();
    const QRectF image(0, 0, doc_->base().width(), doc_->base().height());
    doc_->setCropSelection(EditorCropGeometry::fitted(image, image, doc_->cropRatio()));
    sync();
}

void CropControls::cancelCrop()
{
    doc_->selectTool(EditTool::select);
    doc_->setInfo(QStringLiteral("Crop cancelled. Your image is unchanged."));
}

void CropControls::applyCrop()
{
    // A click leaves the focus in the field, so its text is still uncommitted here. When the
    // button is reached by Tab, leaving the field has already committed it and this part is
    // skipped.
    if (const std::optional<bool> field = focusedField()) {
        // A refused entry stays in its field, with the reason in the status line.
        if (!doc_->setCropSize((*field ? width_ : height_)->text(), *field)) return;
    }
    clearFieldFocus();
    doc_->applyCrop();
}

} // namespace vesk
