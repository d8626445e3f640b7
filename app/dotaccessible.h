#pragma once

#include <QAccessible>

class TImageAccessible;

// One dot of the picture as a cell of its table: named by its colour,
// described by its place, its extents the dot's square on the screen. It
// holds no copy of the colour, so it follows every change of the picture.
class TDotAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    TDotAccessible(TImageAccessible *table, int row, int column);

    bool isValid() const override;
    QObject *object() const override;
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString &text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    bool isSelected() const override;
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override;
    int columnIndex() const override;
    int rowIndex() const override;
    int columnExtent() const override;
    int rowExtent() const override;
    QAccessibleInterface *table() const override;

private:
    TImageAccessible *imageTable;
    int iRow;
    int iColumn;
};
