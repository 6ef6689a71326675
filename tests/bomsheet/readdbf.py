#!/usr/bin/python3
"""Reads a DBF file with dbfread, the independent reader of the tests, and prints its fields
and then one line per row: the values of S1 .. S16 joined by '|', blanks trimmed."""
import sys

from dbfread import DBF


def main(path):
    table = DBF(path, encoding="cp866", char_decode_errors="strict")
    print("fields " + ",".join("%s:%s:%d" % (f.name, f.type, f.length) for f in table.fields))
    for row in table:
        print("|".join(str(row["S%d" % i]).strip() for i in range(1, 17)))


if __name__ == "__main__":
    main(sys.argv[1])
