/*
 * Presents one row of dots as a single line of text. The table makes a row object on first
 * request, registers it and keeps it until its own destructor; unlike the cells, rows stay when
 * the picture is recoloured.
 */
#include "dotrowaccessible.h"

#include "dotinspector.h"
#include "imageaccessible.h"

TDotRowAccessible::TDotRowAccessible(TImageAccessible *table, int row)
    : imageTable(table)
    , iRow(row)
{
}

bool TDotRowAccessible::isValid() const
{
    return imageTable->isValid();
}

QObject *TDotRowAccessible::object() const
{
    return nullptr;
}

QWindow *TDotRowAccessible::window() const
{
    return imageTable->window();
}

QAccessibleInterface *TDotRowAccessible::parent() const
{
    return imageTable;
}

QAccessibleInterface *TDotRowAccessible::child(int) const
{
    return nullptr;
}

int TDotRowAccessible::childCount() const
{
    return 0;
}

int TDotRowAccessible::indexOfChild(const QAccessibleInterface *) const
{
    return -1;
}

// A row has no children, yet a point on it leads to the dot's cell, which belongs to the table, or
// to null where the point meets no dot.
QAccessibleInterface *TDotRowAccessible::childAt(int x, int y) const
{
    return imageTable->childAt(x, y);
}

QString TDotRowAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name)
        return {};
    // Columns count from 0, so the last is one less than their number: 127 for 128 columns.
    return QString::fromStdString(DotRowText(iRow, 0, imageTable->columnCount() - 1));
}

void TDotRowAccessible::setText(QAccessible::Text, const QString &)
{
}

QRect TDotRowAccessible::rect() const
{
    const int lastColumn = imageTable->columnCount() - 1;
    return imageTable->DotRect(iRow, 0).united(imageTable->DotRect(iRow, lastColumn));
}

QAccessible::Role TDotRowAccessible::role() const
{
    // A line of words to a reader of the screen, not a row of cells to walk.
    return QAccessible::StaticText;
}

QAccessible::State TDotRowAccessible::state() const
{
    QAccessible::State state;
    state.readOnly = true;
    return state;
}
