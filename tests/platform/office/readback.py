#!/usr/bin/python3
"""Reads a workbook with openpyxl, the independent reader of the tests, and prints what the
tests compare, one fact a line:
  sheet <name>
  cell <sheet>!<ref> <n|s|f> <value>      (numbers in repr form; texts as stored)
  merged <sheet>!<range>
  width <sheet>!<column letters> <width as stored>
  font <sheet>!<ref> <name>|<size>|<bold>|<italic>|<underline>
  format <sheet>!<ref> <number format>|<horizontal alignment>|<indent>
  border <sheet>!<ref> <left>|<right>|<top>|<bottom>      (line styles, "none" for none)
"""
import sys

import openpyxl


def main(path):
    book = openpyxl.load_workbook(path)
    for sheet in book.worksheets:
        print("sheet", sheet.title)
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is None or type(cell).__name__ == "MergedCell":
                    continue
                kind = "f" if cell.data_type == "f" else "n" if cell.data_type == "n" else "s"
                value = repr(float(cell.value)) if kind == "n" else str(cell.value)
                print("cell %s!%s %s %s" % (sheet.title, cell.coordinate, kind, value))
                font = cell.font
                print("font %s!%s %s|%g|%d|%d|%s" % (sheet.title, cell.coordinate, font.name, font.sz or 0,
                                                    bool(font.b), bool(font.i), font.u or "none"))
                print("format %s!%s %s|%s|%d" % (sheet.title, cell.coordinate, cell.number_format,
                                                 cell.alignment.horizontal or "general", cell.alignment.indent or 0))
                edges = (cell.border.left, cell.border.right, cell.border.top, cell.border.bottom)
                print("border %s!%s %s" % (sheet.title, cell.coordinate,
                                           "|".join((edge.style if edge else None) or "none" for edge in edges)))
        for merged in sorted(str(r) for r in sheet.merged_cells.ranges):
            print("merged %s!%s" % (sheet.title, merged))
        for letters, dimension in sorted(sheet.column_dimensions.items()):
            if dimension.width:
                print("width %s!%s %s" % (sheet.title, letters, dimension.width))


if __name__ == "__main__":
    main(sys.argv[1])
