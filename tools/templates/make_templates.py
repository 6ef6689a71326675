#!/usr/bin/python3
"""Writes the four specification form workbooks of data/templates (platform texts 34, 35, 36
and 102): the first sheet is the form of a specification's first sheet, the second sheet the
form of its following sheets.

Each form is a grid of narrow columns; a column of the specification spans several of them,
and a line of it two rows, merged. The cells that the Excel export fills (designation, drawing
name, sheet numbers, title fields) lie where its layouts say.

Run with Debian's python3 and python3-openpyxl:  tools/templates/make_templates.py [folder]
The workbooks are committed; run this again only when a form changes.
"""
import sys
from pathlib import Path

from openpyxl import Workbook
from openpyxl.styles import Alignment, Border, Font, Side
from openpyxl.utils import get_column_letter

FONT = Font(name="Arial", size=10, italic=True)
HEAD_FONT = Font(name="Arial", size=9, italic=True)
THIN = Side(style="thin")
BOX = Border(left=THIN, right=THIN, top=THIN, bottom=THIN)
MM_PER_PIXEL = 25.4 / 96

HEADINGS = {
    "format": "Формат", "zone": "Зона", "position": "Поз.", "mark": "Обозначение",
    "name": "Наименование", "count": "Кол.", "note": "Приме-\nчание", "mass": "Масса",
    "material": "Материал",
}

TITLE_LABELS = [("author", "Разраб."), ("control", "Пров."), ("normcontrol", "Н.контр."),
                ("approve", "Утв."), ("addtext", "")]

# Per form: the worksheet column where each specification column starts (in order across the
# sheet, with the column after the last one), its width in millimetres, the first data row,
# the lines of the first and of the later sheets, and the cells the export writes.
FORMS = {
    "spc_simple.xlsx": dict(
        columns=[("format", 5, 6), ("zone", 7, 6), ("position", 9, 8), ("mark", 12, 70),
                 ("name", 33, 63), ("count", 52, 10), ("note", 55, 22)], end=62,
        first_row=6, lines=(26, 28), margin=4,
        cells=dict(designation="Z58", name="Z61", one="AY62", sheet="BG63", sheets="BD62",
                   author="K61", control="K62", normcontrol="K64", approve="K65", addtext="E63",
                   addsubject="K63", enterprise="AS63", firstuse="C2")),
    "spc_form5.xlsx": dict(
        columns=[("format", 5, 6), ("zone", 7, 6), ("position", 9, 8), ("mark", 12, 70),
                 ("name", 33, 50), ("exec0", 46, 10), ("exec1", 49, 10), ("exec2", 52, 10),
                 ("note", 55, 22)], end=62,
        first_row=6, lines=(26, 28), margin=4,
        cells=dict(designation="Z58", name="Z61", one="AY62", sheet="BG63", sheets="BD62",
                   author="K61", control="K62", normcontrol="K64", approve="K65", addtext="E63",
                   addsubject="K63", enterprise="AS63", firstuse="C2")),
    "spc_groupb.xlsx": dict(
        columns=[("format", 1, 6), ("zone", 3, 6), ("position", 5, 8), ("mark", 8, 60),
                 ("name", 29, 50)] + [("exec%d" % i, 46 + 3 * i, 10) for i in range(10)] +
                [("note", 76, 22)], end=87,
        first_row=7, lines=(10, 17), margin=0,
        cells=dict(designation="AY36", name="AY39", one="BX40", sheet="CF42", sheets="CC40",
                   author="AJ39", control="AJ40", normcontrol="AJ42", approve="AJ43",
                   addtext="AD41", addsubject="AJ41", enterprise="BR41", firstuse="BQ2")),
    "spc_plaz.xlsx": dict(
        columns=[("format", 1, 6), ("zone", 2, 6), ("position", 3, 8), ("mark", 4, 50),
                 ("name", 8, 60), ("count", 16, 10), ("mass", 18, 12), ("material", 19, 40),
                 ("note", 25, 22)], end=26,
        first_row=6, lines=(15, 19), margin=0,
        cells=dict(designation="Q38", name="Q41", one="X42", sheet="Z42", sheets="Z42",
                   author="L41", control="L42", normcontrol="L44", approve="L45", addtext="L43",
                   addsubject="L43", enterprise="U43", firstuse="T2")),
}


def stored_width(millimetres):
    """The width a column file entry holds for a column of that many millimetres, in whole
    pixels as Excel shows columns."""
    pixels = round(max(millimetres / MM_PER_PIXEL, 6))
    return int(pixels / 7 * 256) / 256


def lay_columns(sheet, form):
    for column in range(1, form["margin"] + 1):
        sheet.column_dimensions[get_column_letter(column)].width = stored_width(5)
    starts = form["columns"] + [("end", form["end"], 0)]
    for (key, start, millimetres), (_, following, _) in zip(starts, starts[1:]):
        count = following - start
        for column in range(start, following):
            sheet.column_dimensions[get_column_letter(column)].width = stored_width(millimetres / count)


def span(sheet, row, start, following, rows=2):
    sheet.merge_cells(start_row=row, start_column=start, end_row=row + rows - 1, end_column=following - 1)
    for r in range(row, row + rows):
        for c in range(start, following):
            sheet.cell(r, c).border = BOX


def lay_lines(sheet, form, lines):
    starts = form["columns"] + [("end", form["end"], 0)]
    heading_row = form["first_row"] - 3
    for (key, start, _), (_, following, _) in zip(starts, starts[1:]):
        span(sheet, heading_row, start, following, rows=3)
        cell = sheet.cell(heading_row, start, HEADINGS.get(key, key[-1] if key.startswith("exec") else key))
        cell.font = HEAD_FONT
        cell.alignment = Alignment(horizontal="center", vertical="center", wrap_text=True)
        for line in range(lines):
            span(sheet, form["first_row"] + 2 * line, start, following)
            sheet.cell(form["first_row"] + 2 * line, start).font = FONT


def lay_title(sheet, form, first):
    cells = form["cells"]
    keys = ["designation", "name", "one", "sheets", "author", "control", "normcontrol", "approve",
            "addtext", "addsubject", "enterprise", "firstuse"] if first else ["designation", "sheet"]
    for key in keys:
        cell = sheet[cells[key]]
        cell.font = FONT
        cell.border = BOX
    if first:
        sheet[cells["designation"]].font = Font(name="Arial", size=14, italic=True)
        for key, label in TITLE_LABELS:
            target = sheet[cells[key]]
            if label and target.column > 4:
                sheet.cell(target.row, target.column - 4, label).font = HEAD_FONT
        sheet.cell(sheet[cells["sheets"]].row - 1, sheet[cells["sheets"]].column, "Листов").font = HEAD_FONT
    else:
        sheet.cell(sheet[cells["sheet"]].row - 1, sheet[cells["sheet"]].column, "Лист").font = HEAD_FONT


def make_form(path, form):
    book = Workbook()
    first = book.active
    first.title = "Лист1"
    later = book.create_sheet("Лист2")
    for sheet, lines, is_first in ((first, form["lines"][0], True), (later, form["lines"][1], False)):
        lay_columns(sheet, form)
        lay_lines(sheet, form, lines)
        lay_title(sheet, form, is_first)
    book.save(path)


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "data" / "templates"
    folder.mkdir(parents=True, exist_ok=True)
    for name, form in FORMS.items():
        make_form(folder / name, form)


if __name__ == "__main__":
    main()
