#!/usr/bin/env python3
"""The argument table: every built-in function x each argument x the ways a value arrives x placements.

    bench/argument-table.py OUT.xlsx            writes the workbook
    bench/argument-table.py --classes DIFF.txt  groups peer-diff's DIFFERS lines by function and way

Then, from the project's root: ../shared/tools/peer-diff OUT.xlsx > DIFF.txt
Each function is called with plain arguments (a number where one value is asked, a range of numbers where a
range is), then each argument in turn (every one up to the seventh; of a list without end, one past those
required) is replaced by each way below.
Every call stands in four places: in a row the ranges cover and in one they do not, as a plain cell and as a
one-cell array formula. The function rows and their argument kinds are read from the function tables of the
source, and the names other programs read only with a prefix from the XLSX writer, so the table follows them.
"""
import os, re, sys, zipfile
from collections import Counter
from xml.sax.saxutils import escape

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
FUNCTIONS = os.path.join(ROOT, "apps/lumera/core/formula/functions")
XLSX_NAMES = os.path.join(ROOT, "apps/lumera/core/io/xlsx/XlsxFormulaText.cpp")

# The ways a value arrives, by name; the data they read is on sheet D (and Jan, Feb).
WAYS = [
    ("number", "2"), ("numeric-text", '"3"'), ("text", '"a"'), ("logical", "TRUE"), ("empty-text", '""'),
    ("blank-cell", "D!F1"), ("number-cell", "D!A2"), ("numeric-text-cell", "D!D1"), ("text-cell", "D!E1"),
    ("error-cell", "D!C1"), ("error", "(1/0)"), ("range", "D!A1:A3"), ("mixed-range", "D!B1:B5"),
    ("array-constant", "{1,2,3}"), ("computed-array", "D!A1:A3*1"), ("sheet-range", "Jan:Feb!A1"),
    ("omitted", ""), ("block", "D!A1:B2"),
]
SKIP = {"RAND", "RANDBETWEEN", "NOW", "TODAY", "RANDARRAY", "INDIRECT", "OFFSET", "CELL", "INFO"}
# Rows of a sheet of the table: in the rows D!A1:A3 covers, and past them.
PLACES = [(2, False, "in-rows"), (3, True, "in-rows-array"), (10, False, "outside"), (11, True, "outside-array")]
COLUMNS = 500
MAX_POSITIONS = 7


def functions():
    rows = []
    pattern = re.compile(r'\{u"([A-Z0-9.]+)",\s*(\d+),\s*([A-Za-z:]+|-?\d+),([^\n]*)\}')
    for name in sorted(os.listdir(FUNCTIONS)):
        if name.endswith(".cpp"):
            for m in pattern.finditer(open(os.path.join(FUNCTIONS, name)).read()):
                upper, low, high = m.group(1), int(m.group(2)), m.group(3)
                kinds = (re.findall(r'u"([a-z()]*)"', m.group(4)) or [""])[-1]
                high = int(high) if high.lstrip("-").isdigit() and int(high) >= 0 else None
                rows.append((upper, low, high, kinds))
    return sorted({r[0]: r for r in rows}.values())


def prefixed_names():
    text = open(XLSX_NAMES).read()
    block = text[text.index("const char* list[] = {"):]
    return set(re.findall(r'"([A-Z0-9.]+)"', block[:block.index("};")]))


def kind(kinds, i):
    if not kinds:
        return "v"
    group = kinds.find("(")
    at = i
    if group >= 0 and at >= group:
        length = len(kinds) - group - 2
        at = group + 1 + (at - group) % length if length > 0 else group - 1
    return kinds[max(0, min(at, len(kinds) - 1))]


def calls():
    prefixed = prefixed_names()
    out = []
    for name, low, high, kinds in functions():
        if name in SKIP or high == 0:
            continue
        count = min(high if high is not None else max(low, 1) + 1, MAX_POSITIONS)
        plain = ["2" if kind(kinds, i) == "v" else "D!A1:A5" for i in range(count)]
        written = ("_xlfn._xlws." if name in ("FILTER", "SORT") else "_xlfn." if name in prefixed else "") + name
        for i in range(count):
            for way, text in WAYS:
                args = plain[:max(low, i + 1)]
                args[i] = text
                out.append((name, i + 1, way, f"{written}({','.join(args)})"))
    return out


def sheet_xml(cells):
    rows = {}
    for ref, row, xml in cells:
        rows.setdefault(row, []).append(xml)
    body = "".join(f'<row r="{r}">{"".join(rows[r])}</row>' for r in sorted(rows))
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet xmlns="http://schemas.openxmlformats.org/'
            'spreadsheetml/2006/main"><sheetData>' + body + '</sheetData></worksheet>')


def column(n):
    s = ""
    n += 1
    while n:
        n, r = divmod(n - 1, 26)
        s = chr(65 + r) + s
    return s


def value_cell(ref, row, v):
    if v is None:
        return None
    if isinstance(v, bool):
        return (ref, row, f'<c r="{ref}" t="b"><v>{int(v)}</v></c>')
    if isinstance(v, (int, float)):
        return (ref, row, f'<c r="{ref}"><v>{v!r}</v></c>')
    if v.startswith("="):
        return (ref, row, f'<c r="{ref}"><f>{escape(v[1:])}</f></c>')
    return (ref, row, f'<c r="{ref}" t="inlineStr"><is><t xml:space="preserve">{escape(v)}</t></is></c>')


def write(path):
    data = {"A": [2, 8, 4, 1.5, 3], "B": ["x", "12", True, None, "FALSE"], "C": ["=1/0"], "D": ["3"], "E": ["a"]}
    sheets = [("D", [c for col, vs in data.items() for r, v in enumerate(vs, 1) if (c := value_cell(f"{col}{r}", r, v))]),
              ("Jan", [value_cell("A1", 1, 5), value_cell("A2", 2, 6)]),
              ("Feb", [value_cell("A1", 1, 7), value_cell("A2", 2, 9)])]
    table = calls()
    for start in range(0, len(table), COLUMNS):
        cells = []
        for k, (_, _, _, formula) in enumerate(table[start:start + COLUMNS]):
            for row, array, _ in PLACES:
                ref = f"{column(k)}{row}"
                kind_attr = f' t="array" ref="{ref}"' if array else ""
                cells.append((ref, row, f'<c r="{ref}"><f{kind_attr}>{escape(formula)}</f></c>'))
        sheets.append((f"T{start // COLUMNS + 1}", cells))
    ct = ''.join(f'<Override PartName="/xl/worksheets/sheet{i}.xml" ContentType="application/vnd.openxmlformats-officedocument.'
                 f'spreadsheetml.worksheet+xml"/>' for i in range(1, len(sheets) + 1))
    rels = ''.join(f'<Relationship Id="rId{i}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
                   f'worksheet" Target="worksheets/sheet{i}.xml"/>' for i in range(1, len(sheets) + 1))
    names = ''.join(f'<sheet name="{n}" sheetId="{i}" r:id="rId{i}"/>' for i, (n, _) in enumerate(sheets, 1))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Types xmlns="http://'
                   'schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/'
                   'vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.'
                   'spreadsheetml.sheet.main+xml"/>' + ct + '</Types>')
        z.writestr("_rels/.rels", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="http://'
                   'schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.'
                   'openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
                   '</Relationships>')
        z.writestr("xl/_rels/workbook.xml.rels", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships '
                   'xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' + rels + '</Relationships>')
        z.writestr("xl/workbook.xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<workbook xmlns="http://'
                   'schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/'
                   'officeDocument/2006/relationships"><sheets>' + names + '</sheets><calcPr calcId="191029" '
                   'fullCalcOnLoad="1"/></workbook>')
        for i, (_, cells) in enumerate(sheets, 1):
            z.writestr(f"xl/worksheets/sheet{i}.xml", sheet_xml(cells))
    return len(table) * len(PLACES)


def classes(diff_path):
    """Counts peer-diff's DIFFERS lines by function and way (argument position and placement folded)."""
    table = calls()
    by_cell = {}
    for k, (name, position, way, _) in enumerate(table):
        for row, _, place in PLACES:
            by_cell[(f"T{k // COLUMNS + 1}", f"{column(k % COLUMNS)}{row}")] = (name, way, place)
    found = Counter()
    for line in open(diff_path):
        m = re.match(r"DIFFERS\s+(\w+)!([A-Z]+\d+) ", line)
        if m and (m.group(1), m.group(2)) in by_cell:
            name, way, _ = by_cell[(m.group(1), m.group(2))]
            found[(name, way)] += 1
    for (name, way), n in sorted(found.items()):
        print(f"{n:5d}  {name:16s} {way}")
    print(f"{sum(found.values())} cells in {len(found)} classes")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--classes":
        classes(sys.argv[2])
    elif len(sys.argv) == 2 and not sys.argv[1].startswith("-"):
        print(write(sys.argv[1]), "cells")
    else:
        print(__doc__)
        sys.exit(2)
