#pragma once

#include "cellgrid.h"
#include "dotsurface.h"

#include <cstddef>

// DrawAll's inner loop without processor-specific instructions: what
// processors without AVX2 run, and every picture in canvas order. Declared apart so that the tests can run it
// on machines that would otherwise never take it.
void DrawGridPortably(const TCellColors &clCellColor, TDotSurface::TPixelWord *pixels, std::size_t stride,
                      TPixelOrder order = TPixelOrder::Rgb32);
