/*
 * Turns a key's move into a target dot, which may lie outside the matrix until MoveTo clamps it,
 * and works out the ring around a dot from the lattice's pitch and dot size.
 */
#include "dotcursor.h"

#include "cellgrid.h"

#include <algorithm>

bool TDotCursor::Move(TDotMove move)
{
    int iColumn = cx;
    int iRow = cy;
    switch (move) {
    case TDotMove::Left: --iColumn; break;
    case TDotMove::Right: ++iColumn; break;
    case TDotMove::Up: --iRow; break;
    case TDotMove::Down: ++iRow; break;
    case TDotMove::RowStart: iColumn = 0; break;
    case TDotMove::RowEnd: iColumn = BARRX; break;
    case TDotMove::FirstDot: iColumn = 0; iRow = 0; break;
    case TDotMove::LastDot: iColumn = BARRX; iRow = BARRY; break;
    case TDotMove::PageUp: iRow -= iPageRows; break;
    case TDotMove::PageDown: iRow += iPageRows; break;
    }
    // PageUp from row 3 asks for row -5 and lands on row 0, which still counts as a move; from row
    // 0 it does not.
    return MoveTo(iColumn, iRow);
}

bool TDotCursor::MoveTo(int iColumn, int iRow)
{
    iColumn = std::clamp(iColumn, 0, BARRX);
    iRow = std::clamp(iRow, 0, BARRY);
    const bool moved = iColumn != cx || iRow != cy;
    cx = iColumn;
    cy = iRow;
    return moved;
}

TRingRect CursorRing(int cx, int cy)
{
    return CursorRing({TDotSurface::iDotPitch, TDotSurface::iDotSize}, cx, cy);
}

TRingRect CursorRing(TDotSurface::TLatticeScale scale, int cx, int cy)
{
    // Pitch 4 and dot 3 give a line of 1 and a side of 5, so dot (2, 0) has its ring at left 7,
    // top -1.
    const int iLine = scale.iPitch - scale.iDot;
    const int iSide = scale.iDot + 2 * iLine;
    return {cx * scale.iPitch - iLine, cy * scale.iPitch - iLine, iSide, iSide, iLine};
}
