#!/usr/bin/python3
"""Reads back what export_sample wrote, with a real spreadsheet program.

The workbook: openpyxl for the cell types and formats (figures are numbers shown "0.00",
dates are dates shown as the grid shows them, every other cell the text shown), the frozen
heading and the column widths; LibreOffice, headless, converting it to CSV for what a user
sees in each cell and for the totals. The CSV file: byte-order mark, CRLF, and the cells as
shown. Without LibreOffice or openpyxl the check is not run (exit 77), except under CI=true.

    exportreadback.py <dir>     (the folder given to export_sample)
"""
import csv
import datetime
import io
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77


def not_run(why):
    if os.environ.get("CI") == "true":
        print("FAILED: " + why + " (CI=true: every check must run)")
        sys.exit(1)
    print("not run: " + why)
    sys.exit(SKIP)


failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def expected_rows(folder):
    rows, heading, totals, sheet, selection = [], None, None, None, None
    with open(os.path.join(folder, "expected.tsv"), encoding="utf-8", newline="") as f:
        for raw in f.read().split("\n"):
            if not raw:
                continue
            kind, *cells = raw.split("\t")
            if kind == "sheet":
                sheet = cells[0]
            elif kind == "selection":
                selection = cells[0]
            elif kind == "heading":
                heading = cells
            elif kind == "row":
                rows.append(cells)
            elif kind == "totals":
                totals = cells
    return sheet, selection, heading, rows, totals


def shown(cell):
    """The text a user sees for an expected cell."""
    kind, rest = cell.split(":", 1)
    if kind == "D":
        return rest.split(":", 2)[2]
    return rest


def check_workbook(path, sheet, selection, heading, rows):
    try:
        import openpyxl
    except ImportError:
        not_run("python3-openpyxl is not installed (/usr/bin/python3 -c 'import openpyxl')")
    book = openpyxl.load_workbook(path)
    check(book.sheetnames == [sheet], "one sheet named %r: %r" % (sheet, book.sheetnames))
    ws = book[book.sheetnames[0]]
    check(ws.cell(1, 1).value == selection, "selection line: %r" % ws.cell(1, 1).value)
    check([ws.cell(2, c + 1).value for c in range(len(heading))] == heading, "heading row")
    check(ws.freeze_panes == "A3", "heading frozen below row 2: %r" % ws.freeze_panes)
    fit = ws.sheet_properties.pageSetUpPr
    check(ws.page_setup.orientation == "landscape" and fit is not None and fit.fitToPage
          and ws.page_setup.fitToWidth in (None, 1) and ws.page_setup.fitToHeight == 0,
          "printed across, one page wide: %r %r %r" % (ws.page_setup.orientation, ws.page_setup.fitToWidth,
                                                       ws.page_setup.fitToHeight))
    check(ws.max_row == 2 + len(rows), "rows: %d, expected %d" % (ws.max_row, 2 + len(rows)))
    for r, row in enumerate(rows):
        for c, cell in enumerate(row):
            got = ws.cell(r + 3, c + 1)
            kind, rest = cell.split(":", 1)
            where = "row %d column %d (%s)" % (r + 3, c + 1, cell)
            if kind == "B":
                check(got.value is None, where + ": blank, got %r" % (got.value,))
            elif kind == "T":
                check(isinstance(got.value, str) and got.value == rest,
                      where + ": text, got %r" % (got.value,))
            elif kind == "N":
                check(isinstance(got.value, (int, float)) and not isinstance(got.value, bool)
                      and abs(got.value - float(rest)) < 1e-9, where + ": number, got %r" % (got.value,))
                check(got.number_format == "0.00", where + ": format %r" % got.number_format)
            elif kind == "D":
                day, fmt, _ = rest.split(":", 2)
                check(isinstance(got.value, datetime.datetime)
                      and got.value.date() == datetime.date.fromisoformat(day),
                      where + ": date, got %r" % (got.value,))
                check(got.number_format == fmt, where + ": format %r" % got.number_format)
    # Every column at least as wide as its widest text.
    for c in range(len(heading)):
        letter = openpyxl.utils.get_column_letter(c + 1)
        widest = max([len(heading[c])] + [len(shown(row[c])) for row in rows])
        width = ws.column_dimensions[letter].width
        check(width is not None and width >= widest, "column %s width %r for %d characters" % (letter, width, widest))


def check_sample_facts(path):
    """What the sample report holds, stated here and not taken from the exporter's own table."""
    import openpyxl
    ws = openpyxl.load_workbook(path).active
    data = [[ws.cell(r, c).value for c in range(1, 10)] for r in range(3, ws.max_row)]
    totals = [ws.cell(ws.max_row, c).value for c in range(1, 10)]
    check(len(data) == 5, "five listed lines, the marked one among them: %d" % len(data))
    if len(data) != 5:
        return
    first, second, invoice, marked, april = data
    check(first[0] == datetime.datetime(2005, 1, 31), "a real date: %r" % (first[0],))
    check(first[1:5] == ["Zoë Brennan", "Müller & Söhne GmbH", "Beratung", "0815"], "names as stored: %r" % first[1:5])
    check(first[5] == 'Prüfung, "Q1"', "comment %r" % (first[5],))
    check(second[2] == "Café €uro" and second[4] == "  007", "€ and leading blanks: %r" % second[2:5])
    check(marked[4] == "0042" and marked[5] == "marked earlier", "the marked line: %r" % marked)
    check(invoice[5] == "Invoice" and invoice[8] == -1200, "the invoice's negative charge: %r" % invoice)
    check(april[0] == "31042004", "a day the calendar lacks stays the text shown: %r" % (april[0],))
    for row in data:
        check(all(isinstance(v, (int, float)) for v in row[6:9]), "hours, rate, charge are numbers: %r" % row)
    check(totals[3] == "Totals", "totals row %r" % totals)
    check(abs(totals[6] - sum(r[6] for r in data)) < 1e-9 and abs(totals[8] - sum(r[8] for r in data)) < 1e-9,
          "totals are the sums of the rows: %r" % totals)


def calc_csv(path):
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not soffice:
        not_run("LibreOffice (soffice) is not installed")
    with tempfile.TemporaryDirectory(prefix="horavia-readback-") as scratch:
        profile = "file://" + os.path.join(scratch, "profile")
        # UTF-8 (76), comma, quote; cells as shown (the ninth token's default).
        run = subprocess.run([soffice, "--headless", "--norestore", "-env:UserInstallation=" + profile,
                              "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1", "--outdir", scratch, path],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=180)
        out = os.path.join(scratch, os.path.splitext(os.path.basename(path))[0] + ".csv")
        if not os.path.exists(out):
            failures.append("LibreOffice did not convert the workbook: " + run.stdout.decode(errors="replace"))
            return []
        with open(out, encoding="utf-8-sig", newline="") as f:
            return list(csv.reader(f))


def main():
    folder = os.path.join(sys.argv[1], "Exporté")
    sheet, selection, heading, rows, totals = expected_rows(folder)
    check(len(rows) >= 2, "the sample lists rows")

    check_workbook(os.path.join(folder, "sample.xlsx"), sheet, selection, heading, rows)
    check_sample_facts(os.path.join(folder, "sample.xlsx"))

    # As LibreOffice shows the workbook: every cell as the grid showed it.
    calc = calc_csv(os.path.join(folder, "sample.xlsx"))
    if calc:
        check(calc[0][0] == selection, "Calc: selection line %r" % calc[0][:1])
        check(calc[1][:len(heading)] == heading, "Calc: heading %r" % calc[1])
        for r, row in enumerate(rows):
            got = calc[r + 2] if r + 2 < len(calc) else []
            got = got + [""] * (len(row) - len(got))
            check(got[:len(row)] == [shown(c) for c in row], "Calc row %d: %r != %r" % (r + 3, got, [shown(c) for c in row]))
        last = calc[1 + len(rows)]
        check(last[3] == "Totals" and last[6] == totals[0] and last[8] == totals[1],
              "Calc totals %r, On Screen %r" % (last, totals))

    # The CSV file.
    with open(os.path.join(folder, "sample.csv"), "rb") as f:
        raw = f.read()
    check(raw.startswith(b"\xef\xbb\xbf"), "CSV starts with a byte-order mark")
    body = raw[3:]
    check(body.endswith(b"\r\n") and b"\n" not in body.replace(b"\r\n", b""), "CSV rows end with CRLF")
    parsed = list(csv.reader(io.StringIO(body.decode("utf-8"), newline="")))
    check(parsed[0] == heading, "CSV heading %r" % parsed[0])
    check(parsed[1:] == [[shown(c) for c in row] for row in rows], "CSV rows %r" % parsed[1:])
    check(parsed[-1][6] == totals[0] and parsed[-1][8] == totals[1], "CSV totals %r" % parsed[-1])

    if failures:
        print("FAILED:\n  " + "\n  ".join(failures))
        sys.exit(1)
    print("read back: %d rows; workbook types, Calc's view and the CSV file as listed" % len(rows))


if __name__ == "__main__":
    main()
