#!/usr/bin/python3
"""Reads a running program's windows through AT-SPI, as a screen reader does, and fails when a
control a pupil can reach has no name worth speaking or a role that misleads.

Usage: atspi_controls.py PID [--title REGEX]... [--only] [--menu NAME]... [--sliders N]
                         [--timeout SECONDS]

--title   a window whose title matches REGEX must be read (its title is its name)
--only    read only the windows --title names, not the program's other windows
--menu    a menu item of this exact name must be read: proof the reader sees the names at all
--sliders at least N objects with the slider role must be read

Prints every control it read (role, name, states) and the failures; exits 1 on a failure, 2 when
the program or its windows could not be read in time.
"""

import argparse
import os
import re
import signal
import sys
import time
import unicodedata

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Roles a pupil operates; any focusable object is checked as well, whatever its role.
INTERACTIVE_ROLES = {
    Atspi.Role.PUSH_BUTTON,
    Atspi.Role.TOGGLE_BUTTON,
    Atspi.Role.CHECK_BOX,
    Atspi.Role.RADIO_BUTTON,
    Atspi.Role.SLIDER,
    Atspi.Role.SPIN_BUTTON,
    Atspi.Role.TEXT,
    Atspi.Role.ENTRY,
    Atspi.Role.PASSWORD_TEXT,
    Atspi.Role.COMBO_BOX,
    Atspi.Role.MENU_ITEM,
    Atspi.Role.CHECK_MENU_ITEM,
    Atspi.Role.RADIO_MENU_ITEM,
    Atspi.Role.MENU,
    Atspi.Role.LINK,
    Atspi.Role.PAGE_TAB,
}

# A screen reader says these roles as "nothing in particular": a control that takes the focus
# with one of them leaves the pupil guessing what the keys will do.
VACANT_ROLES = {
    Atspi.Role.FILLER,
    Atspi.Role.PANEL,
    Atspi.Role.UNKNOWN,
    Atspi.Role.INVALID,
    Atspi.Role.REDUNDANT_OBJECT,
    Atspi.Role.SECTION,
}

# Roles under which a screen reader speaks a value and lets the arrows change it.
VALUE_ROLES = {
    Atspi.Role.SLIDER,
    Atspi.Role.SPIN_BUTTON,
    Atspi.Role.SCROLL_BAR,
    Atspi.Role.PROGRESS_BAR,
    Atspi.Role.DIAL,
    Atspi.Role.LEVEL_BAR,
}

SHOWN_STATES = [
    Atspi.StateType.FOCUSABLE,
    Atspi.StateType.FOCUSED,
    Atspi.StateType.ENABLED,
    Atspi.StateType.SHOWING,
    Atspi.StateType.CHECKED,
    Atspi.StateType.PRESSED,
    Atspi.StateType.EDITABLE,
    Atspi.StateType.READ_ONLY,
]

# A widget's object name leaking through: picLed0, UpDown1_3, PicSendicon, QSlider.
OBJECT_NAME = re.compile(r"^[A-Za-z][A-Za-z0-9_]*$")


def meaningless(name):
    """Why NAME says nothing to a listening pupil, or None when it is a name."""
    if not name.strip():
        return "no name"
    # Digits, signs and symbols alone ("+", "1", "▲") are a value or a glyph, not a name.
    if all(unicodedata.category(c)[0] in "PSNZ" for c in name):
        return "only signs or digits"
    if OBJECT_NAME.match(name) and (
        re.search(r"[a-z][A-Z]|_|[0-9]", name) or re.match(r"Q[A-Z]", name)
    ):
        return "an object name, not words"
    return None


class Control:
    def __init__(self, window, role, role_name, name, states, has_value, value, where, near):
        self.window = window
        self.role = role
        self.role_name = role_name
        self.name = name
        self.states = states
        self.has_value = has_value
        self.value = value
        self.where = where
        self.near = near

    def state_text(self):
        return ",".join(s.value_nick for s in SHOWN_STATES if s in self.states)

    def describe(self):
        place = f"at {self.where[0]},{self.where[1]}" if self.where else "not placed"
        near = f", after '{one_line(self.near)}'" if self.near else ""
        return f"{self.role_name} [{self.state_text()}] {place} in '{self.window}'{near}"


def one_line(text):
    return text.replace("\n", "⏎")


def pad(text, width):
    """TEXT padded to WIDTH terminal columns, a Japanese character taking two."""
    used = sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)
    return text + " " * max(0, width - used)


class TreeChanged(Exception):
    """An object went away while it was read: the tree is still being built or rebuilt."""


def call(fn, *args):
    try:
        return fn(*args)
    except GLib.Error as error:
        raise TreeChanged(str(error)) from error


def read_window(window, title):
    """Every object under WINDOW, in reading order, as Controls."""
    origin = (0, 0)
    extents = call(window.get_extents, Atspi.CoordType.SCREEN)
    if extents:
        origin = (extents.x, extents.y)
    found = []
    # The last name read before an object, in reading order: "3" before step 3's time box.
    near = None

    def walk(node):
        nonlocal near
        count = call(node.get_child_count)
        for i in range(count):
            child = call(node.get_child_at_index, i)
            if child is None:
                raise TreeChanged(f"child {i} of {count} vanished")
            role = call(child.get_role)
            name = call(child.get_name) or ""
            states = set(call(child.get_state_set).get_states())
            value = None
            has_value = "Value" in call(child.get_interfaces)
            if has_value:
                value = call(Atspi.Value.get_current_value, child)
            where = None
            box = call(child.get_extents, Atspi.CoordType.SCREEN)
            if box and box.width > 0 and box.height > 0:
                where = (box.x - origin[0], box.y - origin[1])
            found.append(
                Control(
                    title,
                    role,
                    call(child.get_role_name),
                    name,
                    states,
                    has_value,
                    value,
                    where,
                    near,
                )
            )
            if name.strip():
                near = name
            walk(child)

    walk(window)
    return found


def find_application(pid, deadline):
    while True:
        desktop = Atspi.get_desktop(0)
        try:
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                if app is not None and app.get_process_id() == pid:
                    return app
        except GLib.Error:
            pass
        if time.monotonic() > deadline:
            return None
        time.sleep(0.5)


def windows_of(app):
    # Every child of the application is one of its top-level windows, whatever role Qt gives
    # it (a plain top-level widget is read as a filler).
    windows = []
    for i in range(call(app.get_child_count)):
        child = call(app.get_child_at_index, i)
        if child is None:
            raise TreeChanged(f"window {i} vanished")
        windows.append((call(child.get_name) or "", child))
    return windows


def read_all(app, titles, only):
    """The windows' titles and their controls; raises TreeChanged while anything is missing."""
    windows = windows_of(app)
    for pattern in titles:
        if not any(re.search(pattern, title) for title, _ in windows):
            raise TreeChanged(
                f"no window titled /{pattern}/ among {[title for title, _ in windows]}"
            )
    controls = []
    for title, window in windows:
        if only and not any(re.search(pattern, title) for pattern in titles):
            continue
        controls.extend(read_window(window, title))
    return [title for title, _ in windows], controls


def unread_menus(controls, menus):
    names = {c.name for c in controls if c.role == Atspi.Role.MENU_ITEM}
    return [f"menu item '{m}' not read" for m in menus if m not in names]


def failures_of(control):
    """Why CONTROL fails a pupil who listens to it: a list, empty when it is fine."""
    focusable = Atspi.StateType.FOCUSABLE in control.states
    if control.role not in INTERACTIVE_ROLES and not focusable:
        return []
    why = []
    reason = meaningless(control.name)
    if not reason and control.name.strip().lower() == control.role_name.lower():
        reason = "the role's own word"
    if reason:
        why.append(reason if not control.name.strip() else f"{reason}: '{control.name}'")
    if focusable and control.role in VACANT_ROLES:
        why.append(f"takes the focus as a '{control.role_name}', which says nothing of what it is")
    if control.has_value and control.role not in VALUE_ROLES:
        why.append(
            f"holds a value ({control.value:g}) as a '{control.role_name}', "
            "not a slider or spin button"
        )
    if control.role == Atspi.Role.SLIDER and not control.has_value:
        why.append("a slider without a value to read")
    return why


def give_up(*_):
    print("FAIL: the accessibility bus gave no answer in time", flush=True)
    os._exit(2)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pid", type=int)
    parser.add_argument("--title", action="append", default=[])
    parser.add_argument("--only", action="store_true")
    parser.add_argument("--menu", action="append", default=[])
    parser.add_argument("--sliders", type=int, default=0)
    parser.add_argument("--timeout", type=float, default=90)
    args = parser.parse_args()

    # No single answer from the bus may stall the reader, and the reader as a whole gives up in
    # time even if one does.
    Atspi.set_timeout(5000, 15000)
    signal.signal(signal.SIGALRM, give_up)
    signal.alarm(int(args.timeout) + 30)
    deadline = time.monotonic() + args.timeout

    app = find_application(args.pid, deadline)
    if app is None:
        print(f"FAIL: no application with process {args.pid} on the accessibility bus")
        return 2

    # The tree fills while the windows are built and again when Qt first answers for them:
    # read until what was expected is there and two reads in a row agree.
    previous = None
    last_problem = ""
    while True:
        try:
            titles, controls = read_all(app, args.title, args.only)
            missing = unread_menus(controls, args.menu)
            if missing:
                raise TreeChanged("; ".join(missing))
            # A list's rows come and go as it logs (the virtual light's does): they do not
            # mean the tree is still being built.
            shape = [
                (c.window, c.role, c.name)
                for c in controls
                if Atspi.StateType.TRANSIENT not in c.states
            ]
            if shape == previous:
                break
            previous = shape
            last_problem = ""
        except TreeChanged as problem:
            previous = None
            last_problem = str(problem)
        if time.monotonic() > deadline:
            print(f"FAIL: the windows of process {args.pid} could not be read: {last_problem}")
            return 2
        time.sleep(1)

    checked = [
        c
        for c in controls
        if c.role in INTERACTIVE_ROLES or Atspi.StateType.FOCUSABLE in c.states
    ]
    print(f"windows read: {', '.join(repr(t) for t in titles)}")
    print(f"{len(controls)} objects read, {len(checked)} of them controls:")
    print(f"  {'role':<16} {pad('name', 36)} {'value':>6}  states @ place in its window")
    for c in checked:
        value = f"{c.value:g}" if c.has_value else ""
        where = f"{c.where[0]},{c.where[1]}" if c.where else "-"
        name = pad(one_line(c.name), 36)
        print(f"  {c.role_name:<16} {name} {value:>6}  {c.state_text()} @ {where}")

    failed = []
    for pattern in args.title:
        for title in titles:
            if re.search(pattern, title) and meaningless(title):
                failed.append(f"window titled /{pattern}/: its title reads '{title}'")
    read_sliders = sum(1 for c in controls if c.role == Atspi.Role.SLIDER)
    if read_sliders < args.sliders:
        failed.append(
            f"{read_sliders} objects with the slider role read, {args.sliders} expected: "
            "a slider read as anything else is not offered its arrows"
        )
    for c in checked:
        why = failures_of(c)
        if why:
            failed.append(f"{c.describe()}: {'; '.join(why)}")
    if failed:
        print(f"\n{len(failed)} failures: controls a screen reader cannot name or mis-names:")
        for line in failed:
            print(f"FAIL: {line}")
        return 1
    print("every control has a name and a fitting role")
    return 0


if __name__ == "__main__":
    sys.exit(main())
