#include "imageaccessible.h"

#include "announcementaccessible.h"
#include "dotaccessible.h"
#include "dotinspector.h"
#include "dotrowaccessible.h"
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

// Qt 6.8 brought announcements; before it a notification child makes one.
constexpr bool HAS_ANNOUNCEMENT_EVENT = QT_VERSION >= QT_VERSION_CHECK(6, 8, 0);

} // namespace

TImageAccessible::TImageAccessible(TImage *image)
    : QAccessibleWidget(image, QAccessible::Graphic)
{
    if (!HAS_ANNOUNCEMENT_EVENT)
        announcementId = QAccessible::registerAccessibleInterface(new TAnnouncementAccessible(this));
}

TImageAccessible::~TImageAccessible()
{
    ForgetCells();
    for (const QAccessible::Id id : std::as_const(rowIds))
        QAccessible::deleteAccessibleInterface(id);
    if (announcementId)
        QAccessible::deleteAccessibleInterface(announcementId);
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

QAccessible::State TImageAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.focusable = true;
    return state;
}

void *TImageAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface *TImageAccessible::focusChild() const
{
    if (!Image()->hasFocus())
        return nullptr;
    return cellAt(Image()->Cursor().Row(), Image()->Cursor().Column());
}

int TImageAccessible::FirstCellIndex() const
{
    return rowCount() + (HAS_ANNOUNCEMENT_EVENT ? 0 : 1);
}

int TImageAccessible::childCount() const
{
    return FirstCellIndex();
}

QAccessibleInterface *TImageAccessible::child(int index) const
{
    const int rows = rowCount();
    const int columns = columnCount();
    if (index < 0)
        return nullptr;
    if (index < rows)
        return RowAt(index);
    if (index < FirstCellIndex())
        return QAccessible::accessibleInterface(announcementId);
    const int cell = index - FirstCellIndex();
    if (cell >= rows * columns)
        return nullptr;
    return cellAt(cell / columns, cell % columns);
}

int TImageAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child || child->parent() != this)
        return -1;
    if (const auto *cell = dynamic_cast<const TDotAccessible *>(child))
        return FirstCellIndex() + cell->rowIndex() * columnCount() + cell->columnIndex();
    if (const auto *row = dynamic_cast<const TDotRowAccessible *>(child))
        return row->Row();
    if (QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child)) == announcementId)
        return rowCount();
    return -1;
}

QAccessibleInterface *TImageAccessible::RowAt(int row) const
{
    if (const auto known = rowIds.constFind(row); known != rowIds.cend())
        return QAccessible::accessibleInterface(*known);
    auto *rowInterface = new TDotRowAccessible(const_cast<TImageAccessible *>(this), row);
    rowIds.insert(row, QAccessible::registerAccessibleInterface(rowInterface));
    return rowInterface;
}

void TImageAccessible::Announce(const QString &words)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announced(Image(), words);
    QAccessible::updateAccessibility(&announced);
#else
    auto *const announcement = static_cast<TAnnouncementAccessible *>(QAccessible::accessibleInterface(announcementId));
    announcement->SetWords(words);
    QAccessibleEvent shown(announcement, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
#endif
}

bool TImageAccessible::IsCursorCell(int row, int column) const
{
    return Image()->hasFocus() && Image()->Cursor().Row() == row && Image()->Cursor().Column() == column;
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
    return QString::fromStdString(ColumnText(column));
}

QString TImageAccessible::rowDescription(int row) const
{
    return QString::fromStdString(RowText(row));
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
    return QString::fromStdString(
        ::DotColorText(Image()->Picture().Pixel(column * TDotSurface::iDotPitch, row * TDotSurface::iDotPitch)));
}

QRect TImageAccessible::DotRect(int row, int column) const
{
    return Image()->DotRect(column, row).translated(Image()->mapToGlobal(QPoint(0, 0)));
}
