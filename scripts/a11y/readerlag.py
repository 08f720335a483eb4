#!/usr/bin/python3
"""For each click in the timing program's output, when the screen reader stand-in
(listener.py) got to the grid: the first focus event on a table cell it handled after the
click, how long after the grid answered the user, and how many events it handled before.

    readerlag.py TIMING_OUTPUT LISTENER_LOG
"""
import re
import sys


def main():
    output = open(sys.argv[1]).read()
    clicks = [int(m.group(1)) for m in re.finditer(r"click at monotonic (\d+) ns", output)]
    answered = [float(m.group(1)) for m in re.finditer(r"click to answering grid (\d+) ms", output)]
    events = []
    for line in open(sys.argv[2]):
        parts = line.split(" ", 3)
        if len(parts) >= 3:
            events.append((int(parts[0]), parts[1], parts[2]))
    for run, click in enumerate(clicks, 1):
        handled = [e for e in events if e[0] > click]
        for count, (ns, kind, role) in enumerate(handled):
            if role == "table-cell" and (kind.startswith("focus") or kind.startswith("object:state-changed:focused")):
                values = sum(1 for e in handled[:count] if "value" in e[1])
                lag = (ns - click) / 1e6
                print("run %d: click to the screen reader reading the grid's current cell %.0f ms, %.0f ms after "
                      "the grid answered (%d events handled before it, %d of them value changes)" %
                      (run, lag, lag - answered[run - 1], count, values))
                break
        else:
            print("run %d: the screen reader never got to the grid" % run)
    return 0


if __name__ == "__main__":
    sys.exit(main())
