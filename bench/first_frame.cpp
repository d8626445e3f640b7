// Starts a program and reports how long it took until the X screen showed
// the start-up picture at the image area's place, and the program's peak
// resident memory by then: "<milliseconds> <kilobytes>". Reads the screen
// straight from the X server, so polling costs well under a millisecond.
//
// usage: first_frame PROGRAM [ARGUMENT...]
//
// The image area is looked for at (442, 182), where a window at (426, 166)
// without a frame has it; FIRST_FRAME_IMAGE_AT=X,Y names another place
// (where a frame drawn around the client area moves it).

#include "cellgrid.h"
#include "dotsurface.h"

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

extern char **environ;

namespace {

std::int16_t iImageLeft = 426 + 16;
std::int16_t iImageTop = 166 + 16;
constexpr int iImWidth = 536;
constexpr int iImHeight = 280;

bool ScreenShows(xcb_connection_t *connection, xcb_window_t root, const TDotSurface &expected)
{
    const xcb_get_image_cookie_t cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, iImageLeft,
                                                        iImageTop, iImWidth, iImHeight, ~0u);
    std::unique_ptr<xcb_get_image_reply_t, decltype(&free)> reply(xcb_get_image_reply(connection, cookie, nullptr),
                                                                  &free);
    if (!reply || xcb_get_image_data_length(reply.get()) < iImWidth * iImHeight * 4)
        return false;
    const auto *shown = reinterpret_cast<const std::uint32_t *>(xcb_get_image_data(reply.get()));
    for (int i = 0; i < iImWidth * iImHeight; ++i)
        if ((shown[i] ^ expected.Bits()[i]) & 0xFFFFFFu)
            return false;
    return true;
}

long PeakResidentKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    if (const char *place = std::getenv("FIRST_FRAME_IMAGE_AT")) {
        if (std::sscanf(place, "%hd,%hd", &iImageLeft, &iImageTop) != 2) {
            std::fprintf(stderr, "FIRST_FRAME_IMAGE_AT is X,Y, not %s\n", place);
            return 2;
        }
    }
    TCellGrid grid;
    grid.StartupFill();
    TDotSurface expected(iImWidth, iImHeight);
    expected.DrawAll(grid.Colors());

    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    int status = 0;
    long elapsed = -1;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        if (ScreenShows(connection, root, expected)) {
            elapsed = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                            std::chrono::steady_clock::now() - start)
                                            .count());
            break;
        }
        if (waitpid(pid, &status, WNOHANG) == pid)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Let it settle after its first frame, as a person would look at it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long peak = PeakResidentKilobytes(pid);
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    xcb_disconnect(connection);
    if (elapsed < 0) {
        std::fprintf(stderr, "%s never showed the start-up picture\n", argv[1]);
        return 1;
    }
    std::printf("%.1f %ld\n", static_cast<double>(elapsed) / 1000.0, peak);
    return 0;
}
