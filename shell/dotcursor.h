#pragma once

#include "color.h"
#include "dotsurface.h"

// The keyboard's place in the picture: one dot, which the arrow keys and
// their kin move about. Both front-ends map their own key codes onto
// TDotMove, so the two programs move the cursor alike.
enum class TDotMove {
    Left,
    Right,
    Up,
    Down,
    RowStart,  // Home
    RowEnd,    // End
    FirstDot,  // Ctrl+Home
    LastDot,   // Ctrl+End
    PageUp,    // Page Up: iPageRows rows up
    PageDown,  // Page Down
};

class TDotCursor
{
public:
    static constexpr int iPageRows = 8;

    int Column() const { return cx; }
    int Row() const { return cy; }

    // Moves within the matrix, stopping at its edges rather than wrapping;
    // returns whether the cursor moved, so that a key at an edge announces
    // nothing new.
    bool Move(TDotMove move);
    // Straight to a dot of the matrix, as a click takes it there.
    bool MoveTo(int iColumn, int iRow);

private:
    int cx = 0;
    int cy = 0;
};

// The ring that marks the cursor's dot: the white lines around it, drawn
// over in a colour that stands out from them. A rectangle of picture pixels
// (or of the lattice at a screen's scale) whose outline, iThickness wide, is
// the ring; left and top are negative for the first column and row, where
// the picture's edge cuts the ring.
struct TRingRect {
    int iLeft;
    int iTop;
    int iWidth;
    int iHeight;
    int iThickness;
};
TRingRect CursorRing(int cx, int cy);
TRingRect CursorRing(TDotSurface::TLatticeScale scale, int cx, int cy);

inline constexpr TColor clCursorRing = clBlack;
