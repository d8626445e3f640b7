#include "imageaccessible.h"

#include "image.h"

#include <QtMath>

namespace {

// Qt 6.8 brought announcements; before it a notification child makes one.
constexpr bool HAS_ANNOUNCEMENT_EVENT = QT_VERSION >= QT_VERSION_CHECK(6, 8, 0);

QString Words(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace

TImageAccessible::TImageAccessible(TImage *image)
    : QAccessibleWidget(image, QAccessible::Table)
{
    if (!HAS_ANNOUNCEMENT_EVENT)
        announcementId = QAccessible::registerAccessibleInterface(new TAnnouncementAccessible(this));
    image->Table().SetListener(this);
}

TImageAccessible::~TImageAccessible()
{
    // Qt deletes this with the last window, or while the picture itself is
    // being destroyed: then only its QWidget part is left, which
    // qobject_cast tells, and its table has gone with the rest.
    if (auto *image = qobject_cast<TImage *>(widget()))
        image->Table().SetListener(nullptr);
    ForgetCells();
    for (const QAccessible::Id id : std::as_const(rowIds))
        QAccessible::deleteAccessibleInterface(id);
    if (announcementId)
        QAccessible::deleteAccessibleInterface(announcementId);
}

void TImageAccessible::ForgetCells(int keptIndex)
{
    const auto kept = cellIds.constFind(keptIndex);
    const QAccessible::Id keptId = kept != cellIds.cend() ? *kept : 0;
    for (const QAccessible::Id id : std::as_const(cellIds)) {
        if (id != keptId)
            QAccessible::deleteAccessibleInterface(id);
    }
    cellIds.clear();
    if (keptId)
        cellIds.insert(keptIndex, keptId);
}

TImage *TImageAccessible::Image() const
{
    return static_cast<TImage *>(widget());
}

const TDotTable &TImageAccessible::Model() const
{
    return Image()->Table();
}

QString TImageAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name: return Words(Model().Name());
    case QAccessible::Description: return Words(Model().Description());
    default: return QAccessibleWidget::text(t);
    }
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
    if (!Model().HasFocus())
        return nullptr;
    return cellAt(Model().Cursor().Row(), Model().Cursor().Column());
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
    if (index < 0)
        return nullptr;
    if (index < rowCount())
        return RowAt(index);
    if (index < FirstCellIndex())
        return QAccessible::accessibleInterface(announcementId);
    const int cell = index - FirstCellIndex();
    if (cell >= rowCount() * columnCount())
        return nullptr;
    return cellAt(cell / columnCount(), cell % columnCount());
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

QAccessibleInterface *TImageAccessible::childAt(int x, int y) const
{
    // The dot under the middle of that pixel, as the screen shows the lattice.
    const qreal ratio = Image()->PaintedRatio();
    const QPoint local = Image()->mapFromGlobal(QPoint(x, y));
    const auto dot = Model().DotAt(TDotSurface::LatticeScaleFor(ratio), qFloor((local.x() + 0.5) * ratio),
                                   qFloor((local.y() + 0.5) * ratio));
    return dot ? cellAt(dot->cy, dot->cx) : nullptr;
}

QAccessibleInterface *TImageAccessible::cellAt(int row, int column) const
{
    if (!Model().Contains(column, row))
        return nullptr;
    const int index = row * columnCount() + column;
    if (const auto known = cellIds.constFind(index); known != cellIds.cend())
        return QAccessible::accessibleInterface(*known);
    // Registered, so that Qt gives it an id; this table deletes it.
    auto *cell = new TDotAccessible(const_cast<TImageAccessible *>(this), row, column);
    cellIds.insert(index, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

QString TImageAccessible::columnDescription(int column) const
{
    return Words(Model().ColumnHeading(column));
}

QString TImageAccessible::rowDescription(int row) const
{
    return Words(Model().RowHeading(row));
}

void TImageAccessible::CursorFocused(int cx, int cy)
{
    if (QAccessibleInterface *const cell = cellAt(cy, cx)) {
        QAccessibleEvent focused(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&focused);
    }
}

void TImageAccessible::Announce(const std::string &words)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announced(Image(), Words(words));
    QAccessible::updateAccessibility(&announced);
#else
    auto *const announcement = static_cast<TAnnouncementAccessible *>(QAccessible::accessibleInterface(announcementId));
    announcement->SetWords(Words(words));
    // Clients keep the name they were given.
    QAccessibleEvent renamed(announcement, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
    QAccessibleEvent shown(announcement, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
#endif
}

void TImageAccessible::Recoloured()
{
    // Clients keep the names of the cells they were given: those are
    // renamed, and the cells never asked for cost nothing. A client that has
    // read the whole table would be sent thousands of events a press (8,192
    // cost a press some 0.3 s): past two rows' worth the cells are dropped
    // instead, and made anew when asked for. All but the one that holds the
    // focus, which is renamed: a reader whose focus has gone says nothing
    // of where it is (Orca 43's Where am I said no colour and no place).
    if (cellIds.size() > iMostCellsRenamed) {
        const int cursorIndex = Model().Cursor().Row() * columnCount() + Model().Cursor().Column();
        ForgetCells(Model().HasFocus() ? cursorIndex : -1);
    }
    for (const QAccessible::Id id : std::as_const(cellIds)) {
        QAccessibleEvent renamed(QAccessible::accessibleInterface(id), QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }
}

void TImageAccessible::PressRow(int row)
{
    if (Model().Contains(0, row))
        Image()->ClickDot((columnCount() - 1) / 2, row);
}

QRect TImageAccessible::DotRect(int cx, int cy) const
{
    return Image()->DotRect(cx, cy).translated(Image()->ScreenOrigin());
}

QString TDotAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name: return Words(imageTable->Model().CellName(iColumn, iRow));
    case QAccessible::Description: return Words(TDotTable::CellDescription(iColumn, iRow));
    default: return {};
    }
}

QAccessible::State TDotAccessible::state() const
{
    // The keyboard's cursor goes from cell to cell.
    QAccessible::State state;
    state.readOnly = true;
    state.focusable = true;
    state.focused = imageTable->Model().IsCursorCell(iColumn, iRow);
    // Screen readers read all the showing cells of a table's row when the
    // focus enters the row (both Orcas do, by default): 128 colours and
    // some 250 calls a key. Only the cursor's cell is shown as such.
    state.offscreen = !state.focused;
    return state;
}

QString TDotRowAccessible::text(QAccessible::Text t) const
{
    return t == QAccessible::Name ? Words(TDotTable::RowName(iRow)) : QString();
}

QRect TDotRowAccessible::rect() const
{
    return imageTable->DotRect(0, iRow).united(imageTable->DotRect(imageTable->columnCount() - 1, iRow));
}

void TDotRowAccessible::doAction(const QString &actionName)
{
    if (actionName == pressAction())
        imageTable->PressRow(iRow);
}

QAccessible::State TDotRowAccessible::state() const
{
    QAccessible::State state;
    state.readOnly = true;
    return state;
}

QAccessible::State TAnnouncementAccessible::state() const
{
    QAccessible::State state;
    state.readOnly = true;
    // Shown only once something has been announced.
    state.invisible = announced.isEmpty();
    return state;
}
