#pragma once

#include <QAccessibleWidget>
#include <QHash>

class TImage;

// The picture as assistive technology meets it: a graphic, named and
// described as the widget is, whose dots are a table of 64 rows by 128
// columns, each cell named by the colour of its dot. A cell is made the
// first time it is asked for and kept as long as the picture: most are
// never asked for, and neither start-up nor a press pays for them.
//
// A reader that walks the tree (Orca's flat review does, asking each child
// its place, state and name) meets the 64 rows, each one object; the cells
// are reached by row and column, by a point on the screen and by the focus
// of the keyboard's cursor. Their index in the picture comes after the
// rows, row by row, and the table's index functions answer with it.
class TImageAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit TImageAccessible(TImage *image);
    ~TImageAccessible() override;

    // After a change, its description says in words what the change was.
    QString text(QAccessible::Text t) const override;
    // The pane key focuses it, though Tab passes it by.
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;
    // The cursor's cell, while the picture has the keyboard.
    QAccessibleInterface *focusChild() const override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    QAccessibleInterface *caption() const override;
    QAccessibleInterface *summary() const override;
    QAccessibleInterface *cellAt(int row, int column) const override;
    int columnCount() const override;
    int rowCount() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

    // Nothing in the picture can be selected.
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override;

    // What the cell at (row, column) shows: its dot's colour in words, and
    // the dot's square on the screen in device-independent pixels.
    QString DotColorText(int row, int column) const;
    QRect DotRect(int row, int column) const;
    bool IsCursorCell(int row, int column) const;

    // Says these words at once, wherever the focus is.
    void Announce(const QString &words);

    // How many cells a change renames before it drops them all instead.
    static constexpr qsizetype iMostCellsRenamed = 2 * 128;

private:
    TImage *Image() const;
    void ForgetCells();
    QAccessibleInterface *RowAt(int row) const;
    // The index of cell (0, 0) among the children.
    int FirstCellIndex() const;

    mutable QHash<int, QAccessible::Id> cellIds;
    mutable QHash<int, QAccessible::Id> rowIds;
    // The notification that stands in for an announcement event.
    QAccessible::Id announcementId = 0;
};
