"""Reads and drives the running editor over AT-SPI, the way a screen reader or a dictation tool
does, and prints one line a check: what was checked, and what came back.

The document it is given holds "one two" CR LF "three" CR LF. Keys go to the editor's window
through xdotool; events are gathered from the accessibility bus between them.
"""
import argparse
import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

DOC = "one two\r\nthree\r\n"
# What the interface offers of it: each CR LF is one line break.
TEXT = "one two\nthree\n"


class Checks:
    def __init__(self):
        self.rows = []

    def check(self, name, ok, got=""):
        self.rows.append((name, bool(ok), got))
        print(("PASS " if ok else "FAIL ") + name + ("" if ok else "  -- got: " + repr(got)),
              flush=True)
        return ok

    def run(self, name, fn):
        """A check whose probing may itself raise: a raise is its failure."""
        try:
            ok, got = fn()
        except Exception as e:  # the interface missing, the call refused...
            ok, got = False, "%s: %s" % (type(e).__name__, e)
        return self.check(name, ok, got)

    def failed(self):
        return [r for r in self.rows if not r[1]]


class Events:
    """Collects the editor's text events from the bus."""

    KINDS = ["object:text-caret-moved", "object:text-changed:insert",
             "object:text-changed:delete", "object:text-selection-changed"]

    def __init__(self, editor):
        self.editor = editor
        self.got = []
        self.listener = Atspi.EventListener.new(self._on_event)
        for kind in self.KINDS:
            self.listener.register(kind)
        # The bridge learns of the listeners through the registry, a moment later: the caret
        # is moved to and fro until its move is heard.
        text = editor.queryText()
        for i in range(40):
            text.setCaretOffset(1 - i % 2)
            if self.take([("caret", 1 - i % 2)], 0.25):
                break
        text.setCaretOffset(0)
        self.take([("caret", 0)], 1)

    def _on_event(self, event):
        try:
            if event.source != self.editor:
                return
        except Exception:
            return
        kind = event.type
        if kind.startswith("object:text-changed"):
            self.got.append((kind.split(":")[-1], event.detail1, event.any_data))
        elif kind == "object:text-caret-moved":
            self.got.append(("caret", event.detail1))
        elif kind == "object:text-selection-changed":
            self.got.append(("selection",))

    def take(self, want=(), seconds=5):
        """The events gathered since the last call: once every wanted one is among them (or
        the time is up), and a moment more for any that follow."""
        end = time.monotonic() + seconds
        while time.monotonic() < end and not all(w in self.got for w in want):
            pump(0.05)
        pump(0.3)
        got, self.got = self.got, []
        return got


def pump(seconds):
    ctx = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while ctx.pending():
            ctx.iteration(False)
        time.sleep(0.02)


def wait_for(predicate, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        pump(0.05)
        try:
            found = predicate()
        except Exception:
            found = None
        if found:
            return found
    return None


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "60"] + list(names), check=True)


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def states(node):
    return node.getState()


def find(root, pred):
    for node in walk(root):
        try:
            if pred(node):
                return node
        except Exception:
            pass
    return None


def find_app(pid):
    desktop = pyatspi.Registry.getDesktop(0)

    def look():
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == pid:
                return app
        return None

    return wait_for(look, 20)


def menu_item(app, menu, item):
    bar = find(app, lambda n: n.getRole() == pyatspi.ROLE_MENU_BAR)
    top = find(bar, lambda n: n.getRole() == pyatspi.ROLE_MENU_ITEM and n.name == menu)
    return top, find(top, lambda n: n.getRole() == pyatspi.ROLE_MENU_ITEM and n.name == item)


def binding(node):
    """The key binding of a menu item's action as its three parts: the key that picks it in its
    open menu, the keys that reach it from the window, and its shortcut."""
    text = node.queryAction().getKeyBinding(0)
    parts = text.split(";")
    return tuple(parts) if len(parts) == 3 else (text, "?", "?")


def nameless(root):
    """The objects under root, separators aside, that have no name."""
    return ["%s under %s" % (n.getRoleName(), n.parent.name or n.parent.getRoleName())
            for n in walk(root) if n.getRole() != pyatspi.ROLE_SEPARATOR and not n.name]


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--pid", type=int, required=True)
    ap.add_argument("--doc", required=True)
    ap.add_argument("--window", required=True)
    args = ap.parse_args()
    c = Checks()

    app = find_app(args.pid)
    if not c.check("the application is on the accessibility bus", app is not None):
        return report(c)
    editor = wait_for(lambda: find(app, lambda n: n.getRole() == pyatspi.ROLE_TEXT and
                                   n.name == "Document text"))
    if not c.check("the editor is found by role and name (\"Document text\")", editor):
        return report(c)
    st = states(editor)
    c.check("the editor is editable, multi-line and focusable",
            all(st.contains(s) for s in (pyatspi.STATE_EDITABLE, pyatspi.STATE_MULTI_LINE,
                                         pyatspi.STATE_FOCUSABLE)),
            [pyatspi.stateToString(s) for s in st.getStates()])

    # ---- the objects ----
    focused = ["%s %r" % (n.getRoleName(), n.name) for n in walk(app)
               if states(n).contains(pyatspi.STATE_FOCUSED)]
    c.check("every object that can show has a name", not nameless(app), nameless(app))
    c.check("one object has the focus, the editor", focused == ["text 'Document text'"], focused)
    toolbar = find(app, lambda n: n.getRole() == pyatspi.ROLE_TOOL_BAR)
    c.check("the toolbar is named \"Toolbar\"", toolbar and toolbar.name == "Toolbar",
            toolbar and toolbar.name)

    # ---- reading ----
    text = editor.queryText()
    c.check("the whole text reads back, a line break as one character",
            text.getText(0, -1) == TEXT and text.characterCount == len(TEXT),
            (text.getText(0, -1), text.characterCount))
    c.check("a range reads back (4..7 is \"two\")", text.getText(4, 7) == "two",
            text.getText(4, 7))
    c.run("the word at offset 5 is \"two\" at 4..7",
          lambda: (lambda r: (tuple(r) == ("two", 4, 7), tuple(r)))(
              text.getTextAtOffset(5, pyatspi.TEXT_BOUNDARY_WORD_START)))
    c.run("the line at offset 10 is \"three\" with its break, at 8..14",
          lambda: (lambda r: (tuple(r) == ("three\n", 8, 14), tuple(r)))(
              text.getTextAtOffset(10, pyatspi.TEXT_BOUNDARY_LINE_START)))
    chars = [text.getTextAtOffset(i, pyatspi.TEXT_BOUNDARY_CHAR)[0]
             for i in range(text.characterCount)]
    c.check("no offset reads as a lone CR", "\r" not in chars, chars)

    def caret_both_sides():
        got = []
        for at in (7, 8):
            text.setCaretOffset(at)
            pump(0.2)
            got.append(text.caretOffset)
        return got == [7, 8], got

    c.run("the caret stands on either side of a line break (7 and 8)", caret_both_sides)
    text.setCaretOffset(0)

    # ---- editing through EditableText, with no key pressed before ----
    initial = text.getText(0, -1)
    events = Events(editor)
    undo_top, undo = menu_item(app, "Edit", "Undo")
    c.check("Undo is disabled before any change", undo and not states(undo).contains(
        pyatspi.STATE_ENABLED), undo and [pyatspi.stateToString(s)
                                          for s in states(undo).getStates()])

    def editable():
        return editor.queryEditableText()

    def insert():
        editable().insertText(0, "Hi ", 3)
        got = events.take([("insert", 0, "Hi ")])
        ok = text.getText(0, -1) == "Hi " + TEXT and ("insert", 0, "Hi ") in got
        return ok, (text.getText(0, -1), got)

    c.run("EditableText inserts at an offset and the insert is announced", insert)
    c.check("an EditableText edit enables Undo, as typing does",
            undo and states(undo).contains(pyatspi.STATE_ENABLED),
            undo and [pyatspi.stateToString(s) for s in states(undo).getStates()])

    def delete():
        editable().deleteText(0, 3)
        got = events.take([("delete", 0, "Hi ")])
        return text.getText(0, -1) == TEXT and ("delete", 0, "Hi ") in got, \
            (text.getText(0, -1), got)

    c.run("EditableText deletes a range and the removal is announced", delete)

    def copy_paste():
        e = editable()
        e.copyText(4, 7)
        e.pasteText(8)  # the start of the second line
        pump(0.3)
        first = text.getText(0, -1)
        e.cutText(0, 4)  # "one "
        pump(0.3)
        e.pasteText(text.characterCount)
        pump(0.3)
        now = text.getText(0, -1)
        return (first == "one two\ntwothree\n" and now == "two\ntwothree\none "), (first, now)

    c.run("EditableText copies, cuts and pastes at offsets", copy_paste)
    events.take()

    def contents():
        editable().setTextContents("alpha\nbeta\n")
        pump(0.3)
        return text.getText(0, -1) == "alpha\nbeta\n", text.getText(0, -1)

    c.run("EditableText sets the whole contents", contents)

    # The document is modified now without a key pressed: the exit asks to save. Unless
    # nothing could be edited: then the exit would end the editor and every check after it.
    if text.getText(0, -1) != initial:
        c.run("after EditableText edits File > Exit (through Action) asks to save",
              lambda: save_prompt(c, app, "Cancel"))
    else:
        c.check("after EditableText edits File > Exit (through Action) asks to save", False,
                "nothing was edited")

    def undo_by_key():
        keys("ctrl+z")
        wait_for(lambda: text.getText(0, -1) == "two\ntwothree\none ", 5)
        return text.getText(0, -1) == "two\ntwothree\none ", text.getText(0, -1)

    c.run("Ctrl+Z undoes an EditableText change as it undoes a keystroke", undo_by_key)

    def save_bytes():
        editable().setTextContents("alpha\nbeta\n")
        pump(0.3)
        _, save = menu_item(app, "File", "Save")
        save.queryAction().doAction(0)
        wait_for(lambda: read_file(args.doc) == b"alpha\r\nbeta\r\n", 5)
        return read_file(args.doc) == b"alpha\r\nbeta\r\n", read_file(args.doc)

    c.run("the saved bytes are what EditableText wrote, breaks CR LF", save_bytes)

    # ---- events for a scripted sequence of keys ----
    text.setCaretOffset(0)
    events.take()
    keys("ctrl+Home")
    events.take()
    scripted = []

    def step(name, key_names, want):
        keys(*key_names)
        got = events.take(want)
        scripted.append(name)
        return c.check("keys %s: %s" % (" ".join(key_names), name),
                       all(w in got for w in want), got)

    step("typing is announced as inserts and caret moves", ["x", "y"],
         [("insert", 0, "x"), ("insert", 1, "y"), ("caret", 1), ("caret", 2)])
    step("BackSpace is announced as a removal", ["BackSpace"], [("delete", 1, "y"), ("caret", 1)])
    step("Return inserts one line break", ["Return"], [("insert", 1, "\n"), ("caret", 2)])
    step("Down crosses a line break by one offset", ["Down"], [("caret", 8)])
    step("Shift+End announces the selection", ["shift+End"], [("selection",)])
    c.check("the selection reads back", tuple(text.getSelection(0)) == (8, 12),
            tuple(text.getSelection(0)) if text.getNSelections() else None)
    step("Shift+Left announces the selection", ["shift+Left"], [("selection",)])
    step("Left ends the selection and says so", ["Left"], [("selection",), ("caret", 8)])

    def select_all():
        _, item = menu_item(app, "Edit", "Select All")
        item.queryAction().doAction(0)
        got = events.take([("selection",)])
        whole = (0, text.characterCount)
        sel = tuple(text.getSelection(0)) if text.getNSelections() else None
        return ("selection",) in got and sel == whole, (got, sel)

    c.run("Edit > Select All through Action selects all and says so", select_all)

    def toolbar_copy():
        whole = text.getText(0, -1)
        bar = find(app, lambda n: n.getRole() == pyatspi.ROLE_TOOL_BAR)
        copy = find(bar, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == "Copy")
        copy.queryAction().doAction(0)
        pump(1.0)  # a button pressed this way clicks a moment later
        keys("ctrl+End", "ctrl+v")
        wait_for(lambda: text.getText(0, -1) == whole + whole, 5)
        return text.getText(0, -1) == whole + whole, text.getText(0, -1)

    c.run("the toolbar's Copy acts through Action (Ctrl+V pastes it at the end)", toolbar_copy)

    def drag():
        # A mouse drag over the first line's text.
        x0, y0 = char_point(text, 0)
        x1, y1 = char_point(text, 3)
        keys("Right")
        events.take()
        subprocess.run(["xdotool", "mousemove", str(x0), str(y0), "mousedown", "1",
                        "mousemove", str(x1 - 2), str(y1), "sleep", "0.2",
                        "mousemove", str(x1), str(y1), "mouseup", "1"], check=True)
        got = events.take([("selection",)])
        sel = tuple(text.getSelection(0)) if text.getNSelections() else None
        return ("selection",) in got and sel == (0, 3), (got, sel)

    c.run("a mouse drag announces the selection", drag)

    # ---- key bindings of menu items ----
    for menu, item, want in [
        ("File", "New", ("N", "Alt+F, N", "Ctrl+N")),
        ("File", "Save As...", ("A", "Alt+F, A", "")),
        ("Quillet", "Font...", ("F", "Alt+Q, F", "")),
        ("Quillet", "About Quillet...", ("A", "Alt+Q, A", "")),
        ("Edit", "Select All", ("A", "Alt+E, A", "Ctrl+A")),
    ]:
        c.run("key binding of %s > %s is %s" % (menu, item, ";".join(want)),
              lambda: (lambda b: (b == want, b))(binding(menu_item(app, menu, item)[1])))
    c.run("key binding of the File menu is Alt+F",
          lambda: (lambda b: (b[0] == "Alt+F", b))(binding(menu_item(app, "File", "New")[0])))

    def preferences():
        _, item = menu_item(app, "Quillet", "Preferences...")
        item.queryAction().doAction(0)
        box = wait_for(lambda: find(app, lambda n: n.getRole() == pyatspi.ROLE_DIALOG and
                                    n.name == "Preferences" and
                                    states(n).contains(pyatspi.STATE_SHOWING)))
        if not box:
            return False, "no Preferences dialog"
        missing = nameless(box)
        cancel = find(box, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and
                      n.name == "Cancel")
        cancel.queryAction().doAction(0)
        closed = wait_for(lambda: not states(box).contains(pyatspi.STATE_SHOWING), 5)
        return not missing and closed, (missing, "closed" if closed else "still open")

    c.run("every object of the Preferences dialog has a name; Cancel closes it", preferences)
    activate_editor(args.window)

    # ---- the save prompt, answered No: the editor ends ----
    c.run("the save prompt is announced with its text, and No ends the editor",
          lambda: save_prompt(c, app, "No", args.pid))
    return report(c)


def activate_editor(window):
    subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False)
    pump(0.3)


def char_point(text, offset):
    x, y, _, height = text.getCharacterExtents(offset, pyatspi.DESKTOP_COORDS)
    return x + 1, y + height // 2


def prompt_box(app):
    return find(app, lambda n: n.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG) and
                n.name == "Confirm" and states(n).contains(pyatspi.STATE_SHOWING))


def answer_prompt(box, answer):
    """Presses a button of the prompt through Action; its labels' texts."""
    labels = [n.name for n in walk(box) if n.getRole() == pyatspi.ROLE_LABEL and n.name]
    button = find(box, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and
                  n.name.replace("&", "") == answer)
    if button is None:
        raise LookupError("no button %s among %s" % (answer, labels))
    button.queryAction().doAction(0)
    return labels


def ended(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def save_prompt(c, app, answer, pid=None):
    """File > Exit through Action, and the prompt it raises answered. With a pid, every
    prompt is answered until the editor has ended (the close asks again while the document
    is still modified)."""
    _, item = menu_item(app, "File", "Exit")
    item.queryAction().doAction(0)
    box = wait_for(lambda: prompt_box(app))
    if not box:
        return False, "no prompt"
    if pid is None:
        c.check("every object of the save prompt has a name", not nameless(box), nameless(box))
    labels = answer_prompt(box, answer)
    said = "Save Changes to:\ndoc.txt?" in labels
    if pid is None:
        wait_for(lambda: not states(box).contains(pyatspi.STATE_SHOWING), 5)
        return said, labels
    for _ in range(3):
        wait_for(lambda: ended(pid) or not states(box).contains(pyatspi.STATE_SHOWING), 5)
        if ended(pid):
            break
        box = wait_for(lambda: ended(pid) or prompt_box(app), 5)
        if box is True or ended(pid):
            break
        if box:
            answer_prompt(box, answer)
    gone = wait_for(lambda: ended(pid), 10)
    return said and gone, (labels, "ended" if gone else "still running")


def report(c):
    bad = c.failed()
    print("%d checks, %d failed" % (len(c.rows), len(bad)), flush=True)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
