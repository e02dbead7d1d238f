#!/usr/bin/python3
"""Kills the real editor while text is typed and pasted into it, starts it again, answers Yes
and checks that the text brought back is the text as it was at some moment no more than one
second before the kill. Also: the whole process group killed, SIGTERM and SIGHUP (nothing
missing at all, exit code 0, settings stored), No at the question, two copies at once, and a
normal end; files in UTF-16 and Windows-1252 saved after recovery in their own encoding and
line breaks. Runs under the X server that lib.sh started; prints PASS lines and figures.

recovery_kills.py QUILLET JOURNAL_TEXT WORKDIR NEW_KILLS BIG_KILLS [SEED]
"""
import glob
import os
import random
import signal
import subprocess
import sys
import threading
import time

QUILLET, JOURNAL_TEXT, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
NEW_KILLS, BIG_KILLS = int(sys.argv[4]), int(sys.argv[5])
SEED = int(sys.argv[6]) if len(sys.argv) > 6 else random.randrange(1 << 30)
STATE = os.path.join(os.environ["XDG_STATE_HOME"], "quillet")
HIVE = os.path.join(os.environ["XDG_CONFIG_HOME"], "quillet", "user.reg")
rnd = random.Random(SEED)
LETTERS = "abcdefghijklmnopqrstuvwxyz"


def fail(message):
    print(f"FAIL: {message} (seed {SEED})", file=sys.stderr)
    sys.exit(1)


def xdo(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.split()


def windows(pid, name=None):
    args = ["search", "--onlyvisible", "--pid", str(pid)]
    if name:
        args = ["search", "--all", "--onlyvisible", "--pid", str(pid), "--name", f"^{name}$"]
    return xdo(*args)


def activate(win):
    for _ in range(50):
        xdo("windowactivate", win)
        active = xdo("getactivewindow")
        if active and active[0] == win:
            time.sleep(0.05)
            return
        time.sleep(0.05)
    fail(f"window {win} never became active")


def journals():
    return sorted(glob.glob(os.path.join(STATE, "*.journal")))


def journal_text(path):
    done = subprocess.run([JOURNAL_TEXT, path], capture_output=True)
    if done.returncode != 0:
        fail(f"{path} holds no text")
    return done.stdout


def journal_summary(data):
    """What a journal's records say: its document, its snapshot, its edits; for a failure."""
    if not data.startswith(b"QUILLETJ1\n"):
        return "no journal header"
    at, parts, edits, first = 10, [], 0, None
    while at + 13 <= len(data):
        kind = data[at:at + 1]
        size = int.from_bytes(data[at + 1:at + 9], "little")
        payload = data[at + 9:at + 9 + size]
        if len(payload) < size or at + 13 + size > len(data):
            parts.append(f"a {kind!r} record cut off")
            break
        if kind == b"M":
            fields, p = [], 0
            for _ in range(3):
                n = int.from_bytes(payload[p:p + 8], "little")
                fields.append(payload[p + 8:p + 8 + n].decode(errors="replace"))
                p += 8 + n
            parts.append(f"document path {fields[0]!r} title {fields[1]!r}")
        elif kind == b"S":
            parts.append(f"snapshot of {size} bytes")
            edits, first = 0, None
        elif kind == b"E":
            edits += 1
            if first is None:
                first = (int.from_bytes(payload[0:8], "little"),
                         int.from_bytes(payload[8:16], "little"))
        at += 13 + size
    if edits:
        parts.append(f"then {edits} edits, the first at {first[0]} removing {first[1]}")
    return "; ".join(parts)


def normal(text):
    return text.replace(b"\r\n", b"\n")


class Editor:
    """One run of the editor, in a process group of its own."""

    def __init__(self, *args):
        self.proc = subprocess.Popen([QUILLET, *args], cwd=WORK, start_new_session=True,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.pid = self.proc.pid

    def first_window(self, timeout=30):
        """'question' when the start-up question shows, or 'main' with the main window."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.proc.poll() is not None:
                fail(f"the editor ended at start with code {self.proc.returncode}")
            if windows(self.pid, "Confirm"):
                return "question"
            if any(w for w in windows(self.pid)):
                # The question comes before the window: a window alone is the main one.
                time.sleep(0.05)
                if windows(self.pid, "Confirm"):
                    return "question"
                return "main"
            time.sleep(0.03)
        fail("the editor showed no window")

    def answer(self, key):
        box = windows(self.pid, "Confirm")[0]
        activate(box)
        xdo("key", key)

    def main_window(self, timeout=30):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            found = [w for w in windows(self.pid) if w not in windows(self.pid, "Confirm")]
            if found:
                return found[0]
            time.sleep(0.03)
        fail("no main window")

    def focus_end(self):
        activate(self.main_window())
        # Pressed again after a pause: a window just activated may not have the keyboard yet.
        for _ in range(2):
            time.sleep(0.1)
            xdo("key", "ctrl+End")
        time.sleep(0.05)

    def close_normally(self):
        """Alt+F4, No at the save prompt; the exit code."""
        activate(self.main_window())
        xdo("key", "alt+F4")
        end = time.monotonic() + 20
        while time.monotonic() < end:
            if self.proc.poll() is not None:
                return self.proc.returncode
            box = windows(self.pid, "Confirm")
            if box:
                activate(box[0])
                xdo("key", "alt+n")
            time.sleep(0.1)
        fail("the editor did not end after Alt+F4")

    def kill(self, sig=signal.SIGKILL, group=False):
        if group:
            os.killpg(self.pid, sig)
        else:
            os.kill(self.pid, sig)


class Typist:
    """Types and pastes at the end of the text, keeping each state the text goes through with
    the moment its change began to be sent: a state lasts at least until the next one's."""

    def __init__(self, base):
        self.base = base  # the text before any of this run's changes, breaks as LF
        self.tail = b""
        self.states = [(b"", 0.0)]  # (tail, when its change began to be sent)
        self.stop = threading.Event()
        self.typed = 0

    def change(self, tail, send):
        began = time.monotonic()
        if self.stop.is_set():
            return False
        send()
        self.tail = tail
        self.states.append((tail, began))
        return True

    def one(self):
        r = rnd.random()
        if r < 0.70:
            c = rnd.choice(LETTERS + "  ")
            key = "space" if c == " " else c
            return self.change(self.tail + c.encode(), lambda: xdo("key", key))
        if r < 0.78:
            return self.change(self.tail + b"\n", lambda: xdo("key", "Return"))
        if r < 0.90 and self.tail:
            return self.change(self.tail[:-1], lambda: xdo("key", "BackSpace"))
        words = " ".join("".join(rnd.choice(LETTERS) for _ in range(rnd.randint(1, 9)))
                         for _ in range(rnd.randint(1, 300)))
        if rnd.random() < 0.5:
            words = words.replace(" ", "\n", rnd.randint(1, 5))
        # xclip keeps the clipboard until the next one takes it over; it takes it from a
        # process of its own, so the paste waits until the clipboard holds the new text.
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=words.encode(),
                       check=True)
        for _ in range(100):
            held = subprocess.run(["xclip", "-selection", "clipboard", "-o"],
                                  capture_output=True).stdout
            if held == words.encode():
                break
            time.sleep(0.01)
        else:
            fail("the clipboard never held the text to paste")
        return self.change(self.tail + words.encode(), lambda: xdo("key", "ctrl+v"))

    def run(self, seconds=None):
        end = time.monotonic() + seconds if seconds else None
        while not self.stop.is_set() and (end is None or time.monotonic() < end):
            self.one()
            time.sleep(rnd.uniform(0, 0.06))


stats = {"kills": 0, "brought_back": 0, "max_loss_chars": 0, "max_loss_ms": 0.0,
         "nothing_offered": 0}


def brought_back(editor, path_on_disk=None, others=()):
    """Starts into the question and answers Yes; the text brought back, breaks as LF."""
    seen = editor.first_window()
    if seen == "main":
        stats["nothing_offered"] += 1
        if path_on_disk:
            with open(path_on_disk, "rb") as f:
                return f.read(), False
        return b"", False
    # The journal as the killed copy left it, to say what it held if the check fails.
    stats["offered"] = "none found"
    for j in [j for j in journals() if j not in others][:1]:
        with open(j, "rb") as f:
            stats["offered"] = f"{os.path.basename(j)}: {journal_summary(f.read())}"
    editor.answer("alt+y")
    editor.main_window()
    found = [j for j in journals() if j not in others]
    # The text goes on in this copy's journal, which took the old one's place before the
    # window showed; the others are those of copies still running.
    if len(found) != 1:
        fail(f"after Yes, journals {found}")
    return normal(journal_text(found[0])), True


def check(typist, killed_at, text, label, offered):
    """The text brought back against the states typed before the kill."""
    left = f" [the journal offered: {stats['offered']}]" if offered else " [nothing offered]"
    if not text.startswith(typist.base):
        where = ("it ends with it: the keys went to the start"
                 if text.endswith(typist.base) else "")
        fail(f"{label}: the text brought back ({len(text)} bytes) lost the text the run "
             f"started with ({len(typist.base)} bytes) {where}{left}")
    tail = text[len(typist.base):]
    before = [(t, s) for t, s in typist.states if s <= killed_at]
    matches = [i for i, (t, _) in enumerate(before) if t == tail]
    if not matches:
        fail(f"{label}: the text brought back ({len(text)} bytes) is no state typed before the "
             f"kill; its end {tail[-60:]!r}, last typed {before[-1][0][-60:]!r}{left}")
    i = matches[-1]
    last = before[-1][0]
    if i == len(before) - 1:
        loss_ms, loss_chars = 0.0, 0
    else:
        # The state brought back lasted at least until the next change began to be sent.
        loss_ms = (killed_at - before[i + 1][1]) * 1000
        loss_chars = abs(len(last) - len(tail)) + sum(
            1 for a, b in zip(last, tail) if a != b)
    stats["max_loss_ms"] = max(stats["max_loss_ms"], loss_ms)
    stats["max_loss_chars"] = max(stats["max_loss_chars"], loss_chars)
    if loss_ms > 1000:
        fail(f"{label}: {loss_chars} characters typed {loss_ms:.0f} ms before the kill are "
             f"lost{left}")
    return loss_ms


def kill_run(editor, base, group=False, label="kill"):
    """Types into the editor and kills it at a random moment; the typist."""
    editor.focus_end()
    typist = Typist(base)
    worker = threading.Thread(target=typist.run)
    worker.start()
    time.sleep(rnd.uniform(0.05, 2.5))
    killed_at = time.monotonic()
    editor.kill(signal.SIGKILL, group)
    typist.stop.set()
    worker.join()
    editor.proc.wait()
    stats["kills"] += 1
    return typist, killed_at


def kills(count, first_args, path, label):
    """`count` kills in a row, each run going on from the text the last one brought back."""
    editor = Editor(*first_args)
    if editor.first_window() != "main":
        fail(f"{label}: a question at the first start")
    base = b""
    if path:
        with open(path, "rb") as f:
            base = f.read()
    for n in range(count):
        typist, killed_at = kill_run(editor, base, group=(n % 5 == 4), label=label)
        editor = Editor()
        text, offered = brought_back(editor, path)
        if offered:
            stats["brought_back"] += 1
        check(typist, killed_at, text, f"{label} {n + 1}", offered)
        if not offered and path:
            # Killed before its first change was on disk: the file is opened again, as the
            # user would.
            editor.kill()
            editor.proc.wait()
            editor = Editor(path)
            if editor.first_window() != "main":
                fail(f"{label}: a question when nothing was left")
        base = text
    return editor, base


def signal_run(sig, name):
    """Typing done, then the signal: exit code 0, settings stored, nothing missing."""
    editor = Editor()
    if editor.first_window() != "main":
        fail(f"{name}: a question at start")
    editor.focus_end()
    typist = Typist(b"")
    typist.run(1.5)
    time.sleep(0.5)  # every key has reached the editor
    if os.path.exists(HIVE):
        os.remove(HIVE)
    sent = time.monotonic()
    editor.kill(sig)
    try:
        code = editor.proc.wait(10)
    except subprocess.TimeoutExpired:
        fail(f"{name}: the editor did not end")
    if code != 0:
        fail(f"{name}: exit code {code}, expected 0")
    if not os.path.exists(HIVE):
        fail(f"{name}: the settings were not stored")
    editor = Editor()
    text, offered = brought_back(editor)
    if not offered or text != typist.tail:
        fail(f"{name}: {len(typist.tail)} bytes typed, {len(text)} brought back")
    print(f"PASS: {name}: exit 0 in {(time.monotonic() - sent) * 1000:.0f} ms or less, "
          f"settings stored, all {len(text)} bytes brought back")
    if editor.close_normally() != 0:
        fail(f"{name}: the normal close failed")
    if journals():
        fail(f"{name}: a normal end left {journals()}")


def encoded_run(name, text, encoding, mark, breaks):
    """A file in its own encoding and breaks, typed into and killed; Yes and Save then write
    the text back in that encoding and with those breaks."""
    def file_bytes(t):
        return mark + t.replace("\n", breaks).encode(encoding)

    path = os.path.join(WORK, f"{name}.txt")
    with open(path, "wb") as f:
        f.write(file_bytes(text))
    editor = Editor(path)
    if editor.first_window() != "main":
        fail(f"{name}: a question at the first start")
    editor.focus_end()
    typed = "Added"
    for c in typed:
        xdo("key", c)
    xdo("key", "Return")
    time.sleep(1.0)  # the journal has every key
    editor.kill()
    editor.proc.wait()
    editor = Editor()
    if editor.first_window() != "question":
        fail(f"{name}: nothing was offered")
    editor.answer("alt+y")
    editor.main_window()
    # The question gone, the main window takes the keyboard as after any start.
    end = time.monotonic() + 10
    while windows(editor.pid, "Confirm") and time.monotonic() < end:
        time.sleep(0.05)
    editor.focus_end()
    xdo("key", "ctrl+s")
    expected = file_bytes(text + typed + "\n")
    end = time.monotonic() + 10
    while time.monotonic() < end:
        with open(path, "rb") as f:
            on_disk = f.read()
        if on_disk == expected:
            break
        time.sleep(0.1)
    else:
        fail(f"{name}: saved {on_disk[:80]!r}, expected {expected[:80]!r}")
    if editor.close_normally() != 0:
        fail(f"{name}: the normal close failed")
    if journals():
        fail(f"{name}: a normal end left {journals()}")
    print(f"PASS: {name}: brought back and saved in its own encoding and breaks")


def main():
    os.makedirs(WORK, exist_ok=True)
    started = time.monotonic()

    # A new document, killed again and again.
    editor, _ = kills(NEW_KILLS, [], None, "new document")
    # The folder and the journals are the user's alone.
    if NEW_KILLS and os.stat(STATE).st_mode & 0o777 != 0o700:
        fail(f"journal folder mode {oct(os.stat(STATE).st_mode)}")
    for j in journals():
        if os.stat(j).st_mode & 0o777 != 0o600:
            fail(f"journal {j} mode {oct(os.stat(j).st_mode)}")
    if editor.close_normally() != 0:
        fail("the normal close failed")
    if journals():
        fail(f"a normal end left {journals()}")
    new_stats = dict(stats)
    print(f"PASS: new document: {NEW_KILLS} kills, {stats['brought_back']} texts brought back")

    # A 20 MB file named on the command line.
    if BIG_KILLS:
        big = os.path.join(WORK, "big.txt")
        with open(big, "wb") as f:
            line = (b"The quick brown fox jumps over the lazy dog. " * 2)[:79] + b"\n"
            f.write(line * (20 * 1024 * 1024 // len(line)))
        editor, _ = kills(BIG_KILLS, [big], big, "20 MB file")
        if editor.close_normally() != 0:
            fail("the normal close of the 20 MB file failed")
        if journals():
            fail(f"a normal end left {journals()}")
        print(f"PASS: 20 MB file: {BIG_KILLS} kills, "
              f"{stats['brought_back'] - new_stats['brought_back']} texts brought back")

    encoded_run("utf16le-crlf", "Caf\u00e9 \u20ac one\nline two\n", "utf-16-le", b"\xff\xfe",
                "\r\n")
    encoded_run("cp1252-lf", "Caf\u00e9 \u20ac one\nline two\n", "cp1252", b"", "\n")

    signal_run(signal.SIGTERM, "SIGTERM")
    signal_run(signal.SIGHUP, "SIGHUP")

    # No removes the journal, and the next start asks nothing.
    editor = Editor()
    editor.first_window()
    editor.focus_end()
    Typist(b"").run(0.5)
    time.sleep(1.0)
    editor.kill()
    editor.proc.wait()
    editor = Editor()
    if editor.first_window() != "question":
        fail("No: nothing was offered")
    editor.answer("alt+n")
    editor.main_window()
    # The box is unmapped a moment before its answer is acted on: give the No a few seconds.
    end = time.monotonic() + 5
    while journals() and time.monotonic() < end:
        time.sleep(0.05)
    if journals():
        fail(f"No left {journals()}")
    editor.close_normally()
    editor = Editor()
    if editor.first_window() != "main":
        fail("No: the next start asked again")
    editor.close_normally()
    print("PASS: No removes the journal, and the next start asks nothing")

    # Two copies at once: the second offers nothing of the first's, running; once the first
    # is killed, the next start offers its text.
    a = Editor()
    a.first_window()
    a.focus_end()
    first = Typist(b"")
    first.run(0.6)
    time.sleep(1.0)
    b = Editor()
    if b.first_window() != "main":
        fail("two copies: the second offered the running first copy's journal")
    b.focus_end()
    Typist(b"").run(0.6)
    time.sleep(1.0)
    c = Editor()
    if c.first_window() != "main":
        fail("two copies: a third offered a running copy's journal")
    c.close_normally()
    a.kill()
    a.proc.wait()
    c = Editor()
    text, offered = brought_back(
        c, others=[j for j in journals() if os.path.basename(j).startswith(f"{b.pid}-")])
    if not offered or text != first.tail:
        fail("two copies: the killed copy's text was not the one offered")
    for e in (b, c):
        if e.close_normally() != 0:
            fail("two copies: a normal close failed")
    if journals():
        fail(f"two copies: normal ends left {journals()}")
    print("PASS: two copies never offer each other's journals")

    print(f"FIGURES: seed {SEED}; {stats['kills']} kills, {stats['brought_back']} texts "
          f"brought back, {stats['nothing_offered']} starts with nothing to offer (killed "
          f"before the first change was due on disk); largest loss "
          f"{stats['max_loss_chars']} characters, {stats['max_loss_ms']:.0f} ms; "
          f"{time.monotonic() - started:.0f} s")


main()
