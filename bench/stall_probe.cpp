// stall-probe: how long a program's user-interface thread stops answering. Every few
// milliseconds it sends the program's top-level window a _NET_WM_PING, which Qt answers from its
// event loop on the user-interface thread; a ping answered late means the thread was busy.
//
//   stall-probe [--name TITLE] [--duration MS] [--interval MS]
//
// Waits for a mapped top-level window whose title ends in TITLE (default "Lumora"), pings it
// for MS milliseconds (default 3000) and prints "max_ms=<longest round trip> p99_ms=<99th
// percentile> pings=<count>". Only one ping is in flight at a time, so a stall shows as one long
// round trip.

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply
        = xcb_intern_atom_reply(connection,
                                xcb_intern_atom(connection, 0, std::strlen(name), name),
                                nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

std::string windowName(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr);
    std::string name;
    if (reply) {
        name.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                    static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
    }
    return name;
}

bool isViewable(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t *reply
        = xcb_get_window_attributes_reply(connection,
                                          xcb_get_window_attributes(connection, window),
                                          nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

xcb_window_t findWindow(xcb_connection_t *connection, xcb_window_t root, const std::string &title)
{
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection,
                                                        xcb_query_tree(connection, root),
                                                        nullptr);
    xcb_window_t found = XCB_WINDOW_NONE;
    if (tree) {
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_WINDOW_NONE; ++i) {
            const std::string name = windowName(connection, children[i]);
            // The editor puts the open file's name before its own ("新しいプログラム — Lumora").
            const bool named = name.size() >= title.size()
                               && name.compare(name.size() - title.size(), title.size(), title)
                                      == 0;
            if (named && isViewable(connection, children[i]))
                found = children[i];
        }
        std::free(tree);
    }
    return found;
}

} // namespace

int main(int argc, char *argv[])
{
    std::string title = "Lumora";
    int durationMs = 3000;
    int intervalMs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--name" && i + 1 < argc)
            title = argv[++i];
        else if (option == "--duration" && i + 1 < argc)
            durationMs = std::atoi(argv[++i]);
        else if (option == "--interval" && i + 1 < argc)
            intervalMs = std::atoi(argv[++i]);
        else {
            std::fputs("usage: stall-probe [--name TITLE] [--duration MS] [--interval MS]\n",
                       stderr);
            return 2;
        }
    }

    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fputs("stall-probe: cannot reach the X server ($DISPLAY)\n", stderr);
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    // The answer to a ping is sent to the root window for the window manager; there is none
    // here, so we listen in its place (toolkits address it to one of these two masks).
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(connection, "_NET_WM_PING");

    xcb_window_t window = XCB_WINDOW_NONE;
    const Clock::time_point searching = Clock::now();
    while (window == XCB_WINDOW_NONE) {
        window = findWindow(connection, root, title);
        if (window == XCB_WINDOW_NONE) {
            if (Clock::now() - searching > std::chrono::seconds(30)) {
                std::fprintf(stderr, "stall-probe: no window called %s\n", title.c_str());
                return 1;
            }
            ::poll(nullptr, 0, 20);
        }
    }

    std::vector<double> roundTrips;
    const int fd = xcb_get_file_descriptor(connection);
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(durationMs);
    uint32_t serial = 0;
    while (Clock::now() < end) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = ping;
        message.data.data32[1] = ++serial;
        message.data.data32[2] = window;
        const Clock::time_point sent = Clock::now();
        xcb_send_event(connection,
                       0,
                       window,
                       XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&message));
        xcb_flush(connection);

        bool answered = false;
        while (!answered) {
            xcb_generic_event_t *event = xcb_poll_for_event(connection);
            if (!event) {
                if (xcb_connection_has_error(connection))
                    return 1;
                pollfd ready{fd, POLLIN, 0};
                ::poll(&ready, 1, 100);
                // A window that went away (the program ended) answers no more.
                if (Clock::now() - sent > std::chrono::seconds(10))
                    break;
                continue;
            }
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *reply = reinterpret_cast<xcb_client_message_event_t *>(event);
                if (reply->type == protocols && reply->data.data32[0] == ping
                    && reply->data.data32[1] == serial) {
                    answered = true;
                    roundTrips.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                }
            }
            std::free(event);
        }
        ::poll(nullptr, 0, intervalMs);
    }
    xcb_disconnect(connection);
    if (roundTrips.empty()) {
        std::fputs("stall-probe: the window never answered\n", stderr);
        return 1;
    }
    std::sort(roundTrips.begin(), roundTrips.end());
    const double p99 = roundTrips[std::min(roundTrips.size() - 1, roundTrips.size() * 99 / 100)];
    std::printf("max_ms=%.1f p99_ms=%.1f pings=%zu\n", roundTrips.back(), p99, roundTrips.size());
    return 0;
}
