// Prints the colours the reference says the dots show, for the screen-reader
// test to hear them against: one line a dot, "presses column row red green
// blue", for the start-up picture and after one and two presses of the red
// step.
#include "reference.h"

#include <cstddef>
#include <cstdio>

int main()
{
    reference::Cells cells = reference::StartupCells();
    for (int presses = 0; presses <= 2; ++presses) {
        for (int column = 0; column < reference::columns; ++column) {
            for (int row = 0; row < reference::rows; ++row) {
                const reference::Rgb colour = cells[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
                std::printf("%d %d %d %d %d %d\n", presses, column, row, reference::RedOf(colour),
                            reference::GreenOf(colour), reference::BlueOf(colour));
            }
        }
        reference::StepRed(cells);
    }
    return 0;
}
