#pragma once

#include <QAccessible>

class TImageAccessible;

// One row of dots as a reader that walks the picture's children meets it:
// a single object that says which row it is and which columns it spans, on
// the row's strip of the screen. Its dots are the table's cells, reached by
// row and column; a reader that walked all 8,192 of them one by one would
// take minutes.
class TDotRowAccessible : public QAccessibleInterface
{
public:
    TDotRowAccessible(TImageAccessible *table, int row);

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

    int Row() const { return iRow; }

private:
    TImageAccessible *imageTable;
    int iRow;
};
