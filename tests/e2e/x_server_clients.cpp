// The tests' X server takes client after client, each one the last to
// leave before the next comes: the way a test's helpers and programs meet
// it. A server that resets when its last client leaves drops or never
// answers a client that connects meanwhile, so this fails (or hangs, and
// the alarm says so) when tests/xvfb.sh starts one that does.
#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr int clients = 1000;

void SayHung(int)
{
    static const char line[] = "a client waited 20 s for the X server's answer to its connection\n";
    (void)!write(STDERR_FILENO, line, sizeof line - 1);
    _exit(EXIT_FAILURE);
}

// Connected, and answered a round trip.
bool Served()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    bool served = !xcb_connection_has_error(connection);
    if (served) {
        xcb_get_input_focus_reply_t *reply =
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        served = reply != nullptr;
        std::free(reply);
    }
    xcb_disconnect(connection);
    return served;
}

} // namespace

int main()
{
    std::signal(SIGALRM, SayHung);
    alarm(20);
    int refused = 0;
    for (int client = 0; client < clients; ++client)
        refused += Served() ? 0 : 1;
    std::printf("%d of %d clients, one after another, were not served\n", refused, clients);
    return refused == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
