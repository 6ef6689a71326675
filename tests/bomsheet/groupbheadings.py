#!/usr/bin/python3
"""Reads the execution headings of a "Group type B" workbook with openpyxl, the independent
reader of the tests: the first cells of the merged headings over the ten count columns (row 4,
columns AT, AW, .. BU). Prints one line per sheet, its name and the ten labels ("." for none).
With a largest execution given, checks that every sheet heads its columns with the executions
of one group of ten, up to the largest, and leaves the columns past it without a label; exits
with 1 and says why otherwise."""
import sys

import openpyxl

COLUMNS = ("AT", "AW", "AZ", "BC", "BF", "BI", "BL", "BO", "BR", "BU")


def expected(group, largest):
    labels = []
    for i in range(10):
        value = group * 10 + i
        text = ("0%d" % value if group == 0 else "%d" % value).replace("00", "-")
        labels.append(text if value <= largest else ".")
    return labels


def main(path, largest=None):
    book = openpyxl.load_workbook(path)
    groups = set()
    wrong = []
    for sheet in book.worksheets:
        labels = [str(sheet[c + "4"].value) if sheet[c + "4"].value not in (None, "") else "." for c in COLUMNS]
        print(sheet.title, " ".join(labels))
        if largest is None:
            continue
        matches = [g for g in range(largest // 10 + 1) if labels == expected(g, largest)]
        if not matches:
            wrong.append(sheet.title)
        groups.update(matches)
    if largest is not None and (wrong or len(groups) != largest // 10 + 1):
        print("headings that name no group of executions up to %d: %s" % (largest, ", ".join(wrong) or "a group missing"))
        sys.exit(1)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else None)
