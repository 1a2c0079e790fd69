// map-timer: how long a program takes from its launch until its first window is mapped on the X
// server, and how much memory it holds some seconds later.
//
//   map-timer [--settle SECONDS] -- PROGRAM [ARGUMENTS...]
//
// Prints one line "map_ms=<ms> rss_kib=<KiB>" (rss_kib only with --settle) and ends the
// program. The first top-level window that is mapped and not override-redirect (menus and tool
// tips are) counts; the clock starts just before the program is executed.

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMapTimeoutMs = 30'000;

long residentKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

void stop(pid_t pid)
{
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

int usage()
{
    std::fputs("usage: map-timer [--settle SECONDS] -- PROGRAM [ARGUMENTS...]\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    double settleSeconds = 0.0;
    int first = 1;
    for (; first < argc; ++first) {
        if (std::strcmp(argv[first], "--settle") == 0 && first + 1 < argc) {
            settleSeconds = std::atof(argv[++first]);
        } else if (std::strcmp(argv[first], "--") == 0) {
            ++first;
            break;
        } else {
            return usage();
        }
    }
    if (first >= argc)
        return usage();

    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fputs("map-timer: cannot reach the X server ($DISPLAY)\n", stderr);
        return 1;
    }
    const xcb_setup_t *setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    const Clock::time_point launched = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return 1;
    if (pid == 0) {
        ::execvp(argv[first], argv + first);
        std::perror("map-timer: exec");
        ::_exit(127);
    }

    double mapMs = -1.0;
    const int fd = xcb_get_file_descriptor(connection);
    while (mapMs < 0.0) {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now()
                                                                                  - launched);
        if (waited.count() > kMapTimeoutMs || ::waitpid(pid, nullptr, WNOHANG) == pid)
            break;
        xcb_generic_event_t *event = xcb_poll_for_event(connection);
        if (!event) {
            pollfd ready{fd, POLLIN, 0};
            ::poll(&ready, 1, 50);
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            if (map->event == root && !map->override_redirect)
                mapMs = std::chrono::duration<double, std::milli>(Clock::now() - launched).count();
        }
        std::free(event);
    }
    xcb_disconnect(connection);
    if (mapMs < 0.0) {
        std::fputs("map-timer: no window was mapped\n", stderr);
        stop(pid);
        return 1;
    }

    long rss = -1;
    if (settleSeconds > 0.0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(settleSeconds));
        rss = residentKib(pid);
    }
    stop(pid);
    if (rss >= 0)
        std::printf("map_ms=%.1f rss_kib=%ld\n", mapMs, rss);
    else
        std::printf("map_ms=%.1f\n", mapMs);
    return 0;
}
