#include "screenplace.h"

#include <algorithm>

namespace {

// Along one axis: back from the far edge, never before the near one.
int Fitted(int iWanted, int iLength, int iStart, int iExtent)
{
    return std::max(iStart, std::min(iWanted, iStart + iExtent - iLength));
}

} // namespace

TPoint FittedCorner(TPoint corner, int iWidth, int iHeight, const TPlace &workArea)
{
    return {Fitted(corner.iX, iWidth, workArea.iLeft, workArea.iWidth),
            Fitted(corner.iY, iHeight, workArea.iTop, workArea.iHeight)};
}
