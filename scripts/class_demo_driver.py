#!/usr/bin/python3
"""Finds a control of one quorvane window by its accessible name and works it with the pointer, as a user would.

The class demo (scripts/class_demo.sh) drives its two windows through this, so that a control is found by what it
is called, never by where it sits: a layout change moves the pointer with it. The names are the Arabic texts of
the application (its translation sources); in English they are looked up in the English catalogues of
translations/, so one script serves both languages.

    class_demo_driver.py --pid PID [--language en] click NAME [--role ROLE] [--index N] [--timeout S]
    class_demo_driver.py --pid PID click --after NAME --role ROLE  (the first ROLE control after the one named NAME)
    class_demo_driver.py --pid PID drag NAME X1 Y1 X2 Y2 ...   (points as fractions of the control's width/height)
    class_demo_driver.py --pid PID --fit 4:3 drag NAME ...       (fractions of the largest 4:3 box centred in it)
    class_demo_driver.py --pid PID wait NAME                      (until the control is shown)
    class_demo_driver.py --pid PID dump                           (the shown controls: role, name, extents)

The window's accessibility tree is read over AT-SPI (the accessibility bus in AT_SPI_BUS_ADDRESS); the pointer is
moved with xdotool on DISPLAY.
"""

import argparse
import glob
import os
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The deepest a control is looked for; the window's tree is far shallower.
MAX_DEPTH = 60
POLL_SECONDS = 0.2
# Marks that keep server texts in their own direction inside a translated text: not part of what a name says.
DIRECTION_MARKS = dict.fromkeys(map(ord, "\u200e\u200f\u2066\u2067\u2068\u2069"))


def plain(name):
    return (name or "").translate(DIRECTION_MARKS)


def translations(language):
    """The shown texts of each Arabic source text in `language` (several when contexts differ)."""
    names = {}
    for path in glob.glob(os.path.join(ROOT, "translations", f"*_{language}.ts")):
        for message in ElementTree.parse(path).getroot().iter("message"):
            source = message.findtext("source")
            translation = message.findtext("translation")
            if source and translation:
                names.setdefault(source, set()).add(translation)
    return names


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def shown(accessible):
    states = accessible.get_state_set()
    return states.contains(Atspi.StateType.SHOWING) and states.contains(Atspi.StateType.VISIBLE)


def extents(accessible):
    box = accessible.get_extents(Atspi.CoordType.SCREEN)
    return box.x, box.y, box.width, box.height


def controls(app):
    """Every shown control of the application, in tree order: (accessible, role name, name)."""
    stack = [(app, 0)]
    while stack:
        node, depth = stack.pop()
        try:
            count = node.get_child_count()
        except gi.repository.GLib.Error:
            continue
        children = []
        for i in range(count):
            try:
                child = node.get_child_at_index(i)
                if child is not None and shown(child):
                    children.append(child)
            except gi.repository.GLib.Error:
                continue
        for child in children:
            try:
                yield child, child.get_role_name(), plain(child.get_name())
            except gi.repository.GLib.Error:
                continue
        if depth < MAX_DEPTH:
            stack.extend((child, depth + 1) for child in reversed(children))


def find(pid, names, role, index, timeout, after=None):
    """The `index`th shown control named one of `names` (any name when None) with `role` (any when None); with
    `after`, only controls that come after the one named one of `after` in the tree's order count."""
    deadline = time.monotonic() + timeout
    while True:
        app = application(pid)
        if app is not None:
            found = []
            anchored = after is None
            for node, role_name, name in controls(app):
                if not anchored:
                    anchored = name in after
                    continue
                if (names is None or name in names) and (role is None or role_name == role) and extents(node)[2] > 0:
                    found.append(node)
            if len(found) > index:
                return found[index]
        if time.monotonic() >= deadline:
            return None
        time.sleep(POLL_SECONDS)


def pointer(*arguments):
    subprocess.run(["xdotool", *map(str, arguments)], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--language", default="ar")
    parser.add_argument("--role")
    parser.add_argument("--index", type=int, default=0)
    parser.add_argument("--timeout", type=float, default=20)
    parser.add_argument("--after")
    parser.add_argument("--fit", help="W:H, the shape of the area a drag's points are fractions of")
    parser.add_argument("command", choices=["click", "drag", "wait", "dump"])
    parser.add_argument("name", nargs="?")
    parser.add_argument("points", nargs="*", type=float)
    options = parser.parse_args()

    if options.command == "dump":
        app = application(options.pid)
        if app is None:
            sys.exit(f"class_demo_driver: no application with pid {options.pid} on the accessibility bus")
        for node, role_name, name in controls(app):
            print(f"{role_name:<14} {name!r} {extents(node)}")
        return

    catalogue = translations(options.language) if options.language != "ar" else {}

    def known_as(text):
        return None if text is None else {text} | catalogue.get(text, set())

    if options.name is None and options.after is None:
        sys.exit("class_demo_driver: name the control, or the one it follows (--after)")
    control = find(options.pid, known_as(options.name), options.role, options.index, options.timeout,
                   known_as(options.after))
    if control is None:
        where = f" after {options.after!r}" if options.after else ""
        print(f"class_demo_driver: no shown control named {options.name!r}{where} in {options.pid}; shown now:",
              file=sys.stderr)
        app = application(options.pid)
        for node, role_name, name in controls(app) if app is not None else []:
            if name:
                print(f"    {role_name:<14} {name!r}", file=sys.stderr)
        sys.exit(1)
    x, y, width, height = extents(control)
    if options.command == "wait":
        return
    if options.command == "click":
        pointer("mousemove", "--sync", x + width // 2, y + height // 2)
        pointer("click", 1)
        return
    points = options.points
    if len(points) < 4 or len(points) % 2:
        sys.exit("class_demo_driver: drag takes pairs of fractions, two points at least")
    if options.fit:
        # A drawing area of fixed shape, as large as the control allows and centred in it.
        w, h = (float(part) for part in options.fit.split(":"))
        fitted_width, fitted_height = width, round(width * h / w)
        if fitted_height > height:
            fitted_width, fitted_height = round(height * w / h), height
        x, y = x + (width - fitted_width) // 2, y + (height - fitted_height) // 2
        width, height = fitted_width, fitted_height
    at = [(x + round(width * fx), y + round(height * fy)) for fx, fy in zip(points[::2], points[1::2])]
    pointer("mousemove", "--sync", *at[0])
    pointer("mousedown", 1)
    for px, py in at[1:]:
        time.sleep(0.05)
        pointer("mousemove", "--sync", px, py)
    pointer("mouseup", 1)


if __name__ == "__main__":
    main()
