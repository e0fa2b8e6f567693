#!/usr/bin/python3
"""Reads the updater's dialogs from outside its process through AT-SPI, as a screen reader does.

    read_dialogs.py offer <release notes>   the update information, the download and completion
    read_dialogs.py checking                the checking box, then the failed check, named
                                            with the product "Acme Notes"

Each step waits for what the updater shows next; a step not met within its time fails the run
with exit code 1. The texts are those of the English catalogue.
"""
import sys
import time

import pyatspi
from gi.repository import GLib

TIMEOUT = 90


def fail(message):
    print(f"read_dialogs: FAIL: {message}", flush=True)
    sys.exit(1)


def say(message):
    print(f"read_dialogs: {message}", flush=True)


def descendants(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.childCount):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from descendants(child, depth + 1)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def windows():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None:
            continue
        for window in app:
            if window is not None:
                yield window


def wait_for_window(name):
    """The shown top-level window with that accessible name."""
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        for window in windows():
            try:
                if window.name == name and showing(window):
                    say(f'window "{name}" ({window.getRoleName()})')
                    return window
            except Exception:
                continue
        time.sleep(0.2)
    seen = [f'"{w.name}"' for w in windows()]
    fail(f'no window named "{name}"; windows: {", ".join(seen)}')


def shown(window, role):
    return [n for n in descendants(window) if n.getRole() == role and showing(n)]


def expect_buttons(window, names):
    buttons = {b.name: b for b in shown(window, pyatspi.ROLE_PUSH_BUTTON)}
    if sorted(buttons) != sorted(names):
        fail(f'buttons of "{window.name}" are {sorted(buttons)}, not {sorted(names)}')
    for button in buttons.values():
        if press_index(button) is None:
            fail(f'button "{button.name}" offers no press action')
        # A screen reader goes up from a focused button to tell which window it is in.
        up = button.parent
        while up is not None and up != window:
            up = up.parent
        if up is None:
            fail(f'going up from button "{button.name}" does not reach its window')
    say(f"buttons {sorted(names)}")
    return buttons


def press_index(button):
    action = button.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    return names.index("press") if "press" in names else None


def press(button):
    name = button.name
    button.queryAction().doAction(press_index(button))
    say(f'pressed "{name}" through the action interface')


def expect_label(window, fragment):
    texts = [n.name for n in shown(window, pyatspi.ROLE_LABEL)]
    if not any(fragment in t for t in texts):
        fail(f'no text with "{fragment}" in "{window.name}"; texts: {texts}')
    say(f'text "{fragment}"')


def read_notes(window, notes):
    fields = shown(window, pyatspi.ROLE_TEXT)
    if len(fields) != 1:
        fail(f"{len(fields)} text fields in the update information, not one")
    field = fields[0]
    state = field.getState()
    if not state.contains(pyatspi.STATE_READ_ONLY) or not state.contains(pyatspi.STATE_MULTI_LINE):
        fail("the release notes are not read-only multi-line text")
    text = field.queryText()
    # Paragraphs end in the Unicode paragraph separator, as in any text document.
    content = text.getText(0, text.characterCount).replace("\u2029", "\n")
    if content != notes:
        fail(f'the release notes read "{content}", not "{notes}"')
    say("release notes read back whole")


def follow_download(window):
    """Reads the progress bar while the download runs, and counts the value events."""
    bars = shown(window, pyatspi.ROLE_PROGRESS_BAR)
    if len(bars) != 1:
        fail(f"{len(bars)} progress bars in the download box, not one")
    value = bars[0].queryValue()
    if value.minimumValue != 0 or value.maximumValue != 100:
        fail(f"the progress runs from {value.minimumValue} to {value.maximumValue}")

    events = {"value": 0, "name": 0}

    def on_event(event):
        try:
            role, name = event.source.getRole(), event.source.name
        except Exception:
            return
        if event.type.endswith("accessible-value") and role == pyatspi.ROLE_PROGRESS_BAR:
            events["value"] += 1
        elif (event.type.endswith("accessible-name") and role == pyatspi.ROLE_LABEL
              and name.startswith("Time remaining : ")):
            events["name"] += 1

    pyatspi.Registry.registerEventListener(on_event, "object:property-change:accessible-value",
                                           "object:property-change:accessible-name")
    readings = []
    deadline = time.monotonic() + TIMEOUT
    context = GLib.MainContext.default()
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        try:
            if not showing(window):
                break
            readings.append(value.currentValue)
        except Exception:
            break
        time.sleep(0.1)
    pyatspi.Registry.deregisterEventListener(on_event, "object:property-change:accessible-value",
                                             "object:property-change:accessible-name")
    running = [r for r in readings if 0 < r < 100]
    if len(set(running)) < 2 or running != sorted(running):
        fail(f"the progress did not rise while the download ran: {readings}")
    if events["value"] == 0 or events["name"] == 0:
        fail(f"no value or name change was announced: {events}")
    say(f"progress read {len(set(running))} times rising to {max(running)} %, "
        f"{events['value']} value and {events['name']} name changes announced")


def offer(notes):
    info = wait_for_window("A new version is available.")
    buttons = expect_buttons(info, ["Update", "Close"])
    expect_label(info, "A new version is available.")
    expect_label(info, "Version : 2.0.0")
    read_notes(info, notes)
    press(buttons["Update"])

    progress = wait_for_window("Downloading...")
    expect_buttons(progress, ["Cancel"])
    follow_download(progress)

    complete = wait_for_window("Download complete!")
    buttons = expect_buttons(complete, ["Later", "Continue"])
    expect_label(complete, "Installation requires a program restart")
    press(buttons["Later"])


def checking():
    # The host's style names the product: every window title ends with it, and it is read first.
    box = wait_for_window("Check for Updates – Acme Notes")
    expect_buttons(box, ["Cancel"])
    expect_label(box, "Acme Notes")
    spinners = [n for n in shown(box, pyatspi.ROLE_ANIMATION)]
    if len(spinners) != 1 or not spinners[0].getState().contains(pyatspi.STATE_BUSY):
        fail("the checking box has no busy spinner")
    say(f'spinner "{spinners[0].name}" is busy')

    failed = wait_for_window("Network connection failed. Please check your network connection."
                             " – Acme Notes")
    buttons = expect_buttons(failed, ["OK"])
    press(buttons["OK"])


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "offer":
        offer(sys.argv[2])
    elif sys.argv[1:2] == ["checking"]:
        checking()
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    say("done")


if __name__ == "__main__":
    main()
