#include "imageaccessible.h"

#include "dotaccessible.h"
#include "dotsurface.h"
#include "image.h"

#include <QtMath>

#include <algorithm>

namespace {

// The dots whose corner lies on a picture of that many pixels.
int DotsAlong(int iPixels, int iDots)
{
    return std::clamp((iPixels + TDotSurface::iDotPitch - 1) / TDotSurface::iDotPitch, 0, iDots);
}

} // namespace

TImageAccessible::TImageAccessible(TImage *image)
    : QAccessibleWidget(image, QAccessible::Graphic)
{
}

TImageAccessible::~TImageAccessible()
{
    ForgetCells();
}

void TImageAccessible::ForgetCells()
{
    for (const QAccessible::Id id : std::as_const(cellIds))
        QAccessible::deleteAccessibleInterface(id);
    cellIds.clear();
}

TImage *TImageAccessible::Image() const
{
    return static_cast<TImage *>(widget());
}

QString TImageAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Description) {
        const QString change = Image()->ChangeDescription();
        if (!change.isEmpty())
            return change;
    }
    return QAccessibleWidget::text(t);
}

void *TImageAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

int TImageAccessible::childCount() const
{
    return rowCount() * columnCount();
}

QAccessibleInterface *TImageAccessible::child(int index) const
{
    const int columns = columnCount();
    if (index < 0 || index >= childCount())
        return nullptr;
    return cellAt(index / columns, index % columns);
}

int TImageAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *cell = dynamic_cast<const TDotAccessible *>(child);
    if (!cell || cell->parent() != this)
        return -1;
    return cell->rowIndex() * columnCount() + cell->columnIndex();
}

QAccessibleInterface *TImageAccessible::childAt(int x, int y) const
{
    // The dot under the middle of that pixel, as the screen shows the lattice.
    const qreal ratio = Image()->PaintedRatio();
    const QPoint local = Image()->mapFromGlobal(QPoint(x, y));
    const auto dot = TDotSurface::DotAt(TDotSurface::LatticeScaleFor(ratio), qFloor((local.x() + 0.5) * ratio),
                                        qFloor((local.y() + 0.5) * ratio));
    if (!dot || dot->cy >= rowCount() || dot->cx >= columnCount())
        return nullptr;
    return cellAt(dot->cy, dot->cx);
}

QAccessibleInterface *TImageAccessible::caption() const
{
    return nullptr;
}

QAccessibleInterface *TImageAccessible::summary() const
{
    return nullptr;
}

QAccessibleInterface *TImageAccessible::cellAt(int row, int column) const
{
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return nullptr;
    const int index = row * columnCount() + column;
    if (const auto known = cellIds.constFind(index); known != cellIds.cend())
        return QAccessible::accessibleInterface(*known);
    // Registered, so that Qt gives it an id; this table deletes it.
    auto *cell = new TDotAccessible(const_cast<TImageAccessible *>(this), row, column);
    cellIds.insert(index, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

int TImageAccessible::columnCount() const
{
    return Image()->HasPicture() ? DotsAlong(Image()->Picture().Width(), iColumnCount) : 0;
}

int TImageAccessible::rowCount() const
{
    return Image()->HasPicture() ? DotsAlong(Image()->Picture().Height(), iRowCount) : 0;
}

QString TImageAccessible::columnDescription(int column) const
{
    return tr("Column %1").arg(column);
}

QString TImageAccessible::rowDescription(int row) const
{
    return tr("Row %1").arg(row);
}

void TImageAccessible::modelChange(QAccessibleTableModelChangeEvent *event)
{
    // The table never changes shape, only its colours. Clients keep the
    // names of the cells they were given: those in the changed range are
    // renamed, and the cells never asked for cost nothing. A client that
    // has read the whole table would be sent thousands of events a press
    // (8,192 cost a press some 0.3 s): past two rows' worth the cells are
    // dropped instead, and made anew when asked for.
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
        return;
    if (cellIds.size() > iMostCellsRenamed) {
        ForgetCells();
        return;
    }
    const int columns = columnCount();
    for (auto cell = cellIds.cbegin(); cell != cellIds.cend(); ++cell) {
        const int row = cell.key() / columns;
        const int column = cell.key() % columns;
        if (row < event->firstRow() || row > event->lastRow() || column < event->firstColumn()
            || column > event->lastColumn())
            continue;
        QAccessibleEvent renamed(QAccessible::accessibleInterface(cell.value()), QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }
}

int TImageAccessible::selectedCellCount() const
{
    return 0;
}

QList<QAccessibleInterface *> TImageAccessible::selectedCells() const
{
    return {};
}

int TImageAccessible::selectedColumnCount() const
{
    return 0;
}

int TImageAccessible::selectedRowCount() const
{
    return 0;
}

QList<int> TImageAccessible::selectedColumns() const
{
    return {};
}

QList<int> TImageAccessible::selectedRows() const
{
    return {};
}

bool TImageAccessible::isColumnSelected(int) const
{
    return false;
}

bool TImageAccessible::isRowSelected(int) const
{
    return false;
}

bool TImageAccessible::selectRow(int)
{
    return false;
}

bool TImageAccessible::selectColumn(int)
{
    return false;
}

bool TImageAccessible::unselectRow(int)
{
    return false;
}

bool TImageAccessible::unselectColumn(int)
{
    return false;
}

QString TImageAccessible::DotColorText(int row, int column) const
{
    if (row >= rowCount() || column >= columnCount())
        return {};
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    RedGreenBlue(Image()->Picture().Pixel(column * TDotSurface::iDotPitch, row * TDotSurface::iDotPitch), red, green,
                 blue);
    return tr("Red %1, green %2, blue %3").arg(red).arg(green).arg(blue);
}

QRect TImageAccessible::DotRect(int row, int column) const
{
    // The square the screen shows, in device pixels, taken back to Qt's
    // device-independent ones; the platform scales those again.
    const qreal ratio = Image()->PaintedRatio();
    const TDotSurface::TLatticeScale scale = TDotSurface::LatticeScaleFor(ratio);
    const QRectF device(column * scale.iPitch, row * scale.iPitch, scale.iDot, scale.iDot);
    const QRect local = QRectF(device.topLeft() / ratio, device.size() / ratio).toRect();
    return local.translated(Image()->mapToGlobal(QPoint(0, 0)));
}
