#!/usr/bin/python3
"""Reads the report grid the way a screen reader does, through the accessibility bus:
the table named "Report" in the running application APP, its row and column counts, and
the names of the cells of COUNT rows from row FIRST on. Prints one JSON object.

    gridcells.py APP FIRST COUNT
"""
import json
import sys

import pyatspi


def find_table(root):
    # Breadth first over the widgets, never into a table's cells: the grid has millions.
    queue = [root]
    while queue:
        node = queue.pop(0)
        if node is None:
            continue
        if node.getRole() == pyatspi.ROLE_TABLE:
            if node.name == "Report":
                return node
            continue
        queue.extend(node[i] for i in range(node.childCount))
    return None


def main():
    app_name, first, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    desktop = pyatspi.Registry.getDesktop(0)
    apps = [a for a in desktop if a is not None and a.name == app_name]
    if not apps:
        print(json.dumps({"error": "application %s not on the bus" % app_name}))
        return 1
    table = find_table(apps[0])
    if table is None:
        print(json.dumps({"error": "no table named Report"}))
        return 1
    t = table.queryTable()
    cells = []
    for row in range(first, min(first + count, t.nRows)):
        cells.append([t.getAccessibleAt(row, col).name for col in range(t.nColumns)])
    headings = [t.getColumnDescription(col) for col in range(t.nColumns)]
    print(json.dumps({"rows": t.nRows, "columns": t.nColumns, "children": table.childCount,
                      "headings": headings, "cells": cells}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
