#pragma once

#include "dottable.h"

#include <QAccessibleWidget>
#include <QHash>

class TImage;

// The picture as assistive technology meets it through Qt: the shell's dot
// table put into Qt's terms, and nothing more. A cell is made the first time
// it is asked for and kept as long as the picture: most are never asked
// for, and neither start-up nor a press pays for them.
//
// A reader that walks the tree (Orca's flat review does, asking each child
// its place, state and name) meets the 64 rows, each one object; the cells
// are reached by row and column, by a point on the screen and by the focus
// of the keyboard's cursor. Qt 6.4's bridge has no TableCell interface and
// finds a cell's row and column from its index among the children, so the
// cells' indexes come after the rows', row by row.
class TImageAccessible : public QAccessibleWidget, public QAccessibleTableInterface, public TDotTableListener
{
public:
    explicit TImageAccessible(TImage *image);
    ~TImageAccessible() override;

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

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int columnCount() const override { return Model().ColumnCount(); }
    int rowCount() const override { return Model().RowCount(); }
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    // The table never changes shape; Recoloured() follows its colours.
    void modelChange(QAccessibleTableModelChangeEvent *) override {}

    // Nothing in the picture can be selected.
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface *> selectedCells() const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }

    void CursorFocused(int cx, int cy) override;
    void Announce(const std::string &words) override;
    void Recoloured() override;

    const TDotTable &Model() const;
    // The keyboard goes to the middle dot of a row, as a click there takes it.
    void PressRow(int row);
    // The dot's square on the screen, in device-independent pixels.
    QRect DotRect(int cx, int cy) const;

    // How many cells a change renames before it drops them all instead.
    static constexpr qsizetype iMostCellsRenamed = 2 * 128;

private:
    TImage *Image() const;
    // Drops the cells made so far, but for the one of that index.
    void ForgetCells(int keptIndex = -1);
    QAccessibleInterface *RowAt(int row) const;
    // The index of cell (0, 0) among the children.
    int FirstCellIndex() const;

    mutable QHash<int, QAccessible::Id> cellIds;
    mutable QHash<int, QAccessible::Id> rowIds;
    // The notification that stands in for an announcement event.
    QAccessible::Id announcementId = 0;
};

// What the picture's leaves share: no object, no children, their table's
// window and validity.
class TImageLeafAccessible : public QAccessibleInterface
{
public:
    explicit TImageLeafAccessible(TImageAccessible *table) : imageTable(table) {}

    bool isValid() const override { return imageTable->isValid(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return imageTable->window(); }
    QAccessibleInterface *parent() const override { return imageTable; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override {}

protected:
    TImageAccessible *imageTable;
};

// One dot as a cell of the table. It holds no copy of the colour, so it
// follows every change of the picture.
class TDotAccessible : public TImageLeafAccessible, public QAccessibleTableCellInterface
{
public:
    TDotAccessible(TImageAccessible *table, int row, int column)
        : TImageLeafAccessible(table), iRow(row), iColumn(column)
    {
    }

    QString text(QAccessible::Text t) const override;
    QRect rect() const override { return imageTable->DotRect(iColumn, iRow); }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return iColumn; }
    int rowIndex() const override { return iRow; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return imageTable; }

private:
    int iRow;
    int iColumn;
};

// One row of dots as a reader that walks the picture's children meets it:
// a line of words on the row's strip of the screen, not 128 cells to walk.
// Its press is a click on its middle: where Orca 43's flat review clicks with
// the pointer, and what Orca 48's asks for instead, the row having no text
// to click a character of.
class TDotRowAccessible : public TImageLeafAccessible, public QAccessibleActionInterface
{
public:
    TDotRowAccessible(TImageAccessible *table, int row) : TImageLeafAccessible(table), iRow(row) {}

    // A click on a row is a click on the dot below.
    QAccessibleInterface *childAt(int x, int y) const override { return imageTable->childAt(x, y); }
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    int Row() const { return iRow; }

private:
    int iRow;
};

// Where the toolkit has no announcement of its own (before Qt 6.8): a
// notification beside the picture that shows the last announcement's words.
// Screen readers speak a notification as it appears, wherever the focus is.
class TAnnouncementAccessible : public TImageLeafAccessible
{
public:
    using TImageLeafAccessible::TImageLeafAccessible;

    void SetWords(const QString &words) { announced = words; }

    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? announced : QString(); }
    // Nothing of its own on the screen, so that a review of the screen
    // passes it by.
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override;

private:
    QString announced;
};
