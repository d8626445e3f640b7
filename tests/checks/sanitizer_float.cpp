// Floating-point arithmetic that GCC's "undefined" sanitizer lets through:
// a division by zero and a conversion to an integer type too small for the
// value. Built with the sanitizer build's own flags, each must end this
// program with a report, as it would end the program under test.
#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    // volatile, so that the compiler works nothing out before the sanitizer can.
    volatile double zero = 0;
    volatile double huge = 1e300;
    if (argc == 2 && std::strcmp(argv[1], "divide") == 0)
        std::printf("1 / 0 = %f\n", 1 / zero);
    else if (argc == 2 && std::strcmp(argv[1], "convert") == 0)
        std::printf("1e300 as an int = %d\n", static_cast<int>(huge));
    else
        return 2;
    return 0;
}
