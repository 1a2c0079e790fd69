// map-timer: how long a program takes from its launch until its first window shows its content
// on the X server, and how much memory it holds some seconds after that.
//
//   map-timer [--settle SECONDS] [--verbose] -- PROGRAM [ARGUMENTS...]
//
// Prints one line "frame_ms=<ms> map_ms=<ms> rss_kib=<KiB>" (rss_kib only with --settle) and
// ends the program. The first top-level window that is mapped and not override-redirect (menus
// and tool tips are) counts; the clock starts just before the program is executed.
//
// The frame is watched from outside, with the DAMAGE extension: every top-level window gets a
// damage object the moment the server reports it created, so the first drawing into the window
// that counts is reported however early it comes. Qt creates its windows without a background
// (back pixmap None), so the server paints nothing itself on map: the first damage is the
// program's own first frame, not a cleared rectangle. A window's map alone says nothing of what
// the pupil sees; a program can map its window and then spend a long time before drawing it.

#include <xcb/damage.h>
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

constexpr int kFrameTimeoutMs = 30'000;
// How long one wait for the X server's next event lasts before the child is looked at again.
constexpr int kPollIntervalMs = 50;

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
    std::fputs("usage: map-timer [--settle SECONDS] [--verbose] -- PROGRAM [ARGUMENTS...]\n",
               stderr);
    return 2;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char *argv[])
{
    double settleSeconds = 0.0;
    bool verbose = false;
    int first = 1;
    for (; first < argc; ++first) {
        if (std::strcmp(argv[first], "--settle") == 0 && first + 1 < argc) {
            settleSeconds = std::atof(argv[++first]);
        } else if (std::strcmp(argv[first], "--verbose") == 0) {
            verbose = true;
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
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(connection, &xcb_damage_id);
    if (!damage || !damage->present) {
        std::fputs("map-timer: the X server has no DAMAGE extension\n", stderr);
        return 1;
    }
    // The extension answers no other request before its version has been asked.
    std::free(xcb_damage_query_version_reply(connection,
                                             xcb_damage_query_version(connection,
                                                                      XCB_DAMAGE_MAJOR_VERSION,
                                                                      XCB_DAMAGE_MINOR_VERSION),
                                             nullptr));
    const uint8_t damageNotify = damage->first_event + XCB_DAMAGE_NOTIFY;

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

    xcb_window_t window = XCB_NONE;
    double mapMs = -1.0;
    double frameMs = -1.0;
    const int fd = xcb_get_file_descriptor(connection);
    while (frameMs < 0.0) {
        if (millisecondsSince(launched) > kFrameTimeoutMs || ::waitpid(pid, nullptr, WNOHANG) == pid)
            break;
        xcb_generic_event_t *event = xcb_poll_for_event(connection);
        if (!event) {
            pollfd ready{fd, POLLIN, 0};
            ::poll(&ready, 1, kPollIntervalMs);
            continue;
        }
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            // Input-only windows cannot be drawn into and refuse a damage object; the error
            // that comes back is of no interest, like that of a window already gone again.
            const auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event);
            if (created->parent == root && !created->override_redirect) {
                xcb_damage_create(connection,
                                  xcb_generate_id(connection),
                                  created->window,
                                  XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(connection);
            }
        } else if (type == XCB_MAP_NOTIFY) {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            if (window == XCB_NONE && map->event == root && !map->override_redirect) {
                window = map->window;
                mapMs = millisecondsSince(launched);
            }
        } else if (type == damageNotify) {
            // The server reports a window's map before anything can be drawn into it, so the
            // window is known by the time its first damage arrives.
            const auto *drawn = reinterpret_cast<xcb_damage_notify_event_t *>(event);
            if (window != XCB_NONE && drawn->drawable == window) {
                frameMs = millisecondsSince(launched);
                if (verbose)
                    std::fprintf(stderr,
                                 "map-timer: first drawing %ux%u at %d,%d in a %ux%u window\n",
                                 drawn->area.width,
                                 drawn->area.height,
                                 drawn->area.x,
                                 drawn->area.y,
                                 drawn->geometry.width,
                                 drawn->geometry.height);
            }
        }
        std::free(event);
    }
    xcb_disconnect(connection);
    if (frameMs < 0.0) {
        std::fputs(mapMs < 0.0 ? "map-timer: no window was mapped\n"
                               : "map-timer: the window was mapped but never drawn\n",
                   stderr);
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
        std::printf("frame_ms=%.1f map_ms=%.1f rss_kib=%ld\n", frameMs, mapMs, rss);
    else
        std::printf("frame_ms=%.1f map_ms=%.1f\n", frameMs, mapMs);
    return 0;
}
