/*
 * Answers for one dot from its row and column, asking the table afresh each time for colour,
 * extents and cursor. The table makes a cell when it is first asked for, registers it with Qt and
 * keeps the id, then deletes it when cells are dropped or the table goes. A cell must not outlive
 * its table, whose pointer it uses unchecked.
 */
#include "dotaccessible.h"

#include "dotinspector.h"
#include "imageaccessible.h"

TDotAccessible::TDotAccessible(TImageAccessible *table, int row, int column)
    : imageTable(table)
    , iRow(row)
    , iColumn(column)
{
}

bool TDotAccessible::isValid() const
{
    return imageTable->isValid();
}

QObject *TDotAccessible::object() const
{
    return nullptr;
}

QWindow *TDotAccessible::window() const
{
    return imageTable->window();
}

// The table's indexOfChild returns -1 for an interface whose parent is not the table, so a cell
// names the table here, not its row's object.
QAccessibleInterface *TDotAccessible::parent() const
{
    return imageTable;
}

QAccessibleInterface *TDotAccessible::child(int) const
{
    return nullptr;
}

int TDotAccessible::childCount() const
{
    return 0;
}

int TDotAccessible::indexOfChild(const QAccessibleInterface *) const
{
    return -1;
}

QAccessibleInterface *TDotAccessible::childAt(int, int) const
{
    return nullptr;
}

QString TDotAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return imageTable->DotColorText(iRow, iColumn);
    case QAccessible::Description:
        // As the dot inspector words it.
        return QString::fromStdString(DotPlaceText(iColumn, iRow));
    default:
        return {};
    }
}

void TDotAccessible::setText(QAccessible::Text, const QString &)
{
}

QRect TDotAccessible::rect() const
{
    return imageTable->DotRect(iRow, iColumn);
}

QAccessible::Role TDotAccessible::role() const
{
    return QAccessible::Cell;
}

QAccessible::State TDotAccessible::state() const
{
    // The keyboard's cursor goes from cell to cell.
    QAccessible::State state;
    state.readOnly = true;
    state.focusable = true;
    state.focused = imageTable->IsCursorCell(iRow, iColumn);
    return state;
}

void *TDotAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cell interface is a second base class at its own address, so the cast must come before
    // the conversion to void pointer.
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface *>(this);
    return nullptr;
}

bool TDotAccessible::isSelected() const
{
    return false;
}

QList<QAccessibleInterface *> TDotAccessible::columnHeaderCells() const
{
    return {};
}

QList<QAccessibleInterface *> TDotAccessible::rowHeaderCells() const
{
    return {};
}

int TDotAccessible::columnIndex() const
{
    return iColumn;
}

int TDotAccessible::rowIndex() const
{
    return iRow;
}

int TDotAccessible::columnExtent() const
{
    return 1;
}

int TDotAccessible::rowExtent() const
{
    return 1;
}

QAccessibleInterface *TDotAccessible::table() const
{
    return imageTable;
}
