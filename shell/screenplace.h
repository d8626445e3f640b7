#pragma once

#include "formlayout.h"

// Where a window goes whose corner the layout fixes: at that corner where
// the whole window then lies inside the work area (the screen less its
// task bars and docks), else moved up and left just as far as it must to
// lie inside. One larger than the work area keeps its top left inside it,
// so that its caption and close box can still be reached. All in one kind
// of pixels, the window's outer size included.
struct TPoint {
    int iX;
    int iY;

    friend bool operator==(const TPoint &, const TPoint &) = default;
};

TPoint FittedCorner(TPoint corner, int iWidth, int iHeight, const TPlace &workArea);
