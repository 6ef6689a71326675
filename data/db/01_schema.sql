-- Platform database layout. Keys of elements are the 64-bit patterns of their doubles.

-- Folders: a tree of named, captioned nodes with 32-bit ids.
CREATE TABLE nodes (
    id       INTEGER PRIMARY KEY,
    parent   INTEGER REFERENCES nodes(id) ON DELETE CASCADE,
    position INTEGER NOT NULL DEFAULT 0,
    name     TEXT NOT NULL DEFAULT '',
    caption  TEXT NOT NULL DEFAULT ''
);
CREATE INDEX nodes_parent ON nodes(parent, position);

-- Tables: numbered columns, numeric ('N') or text ('T'), and rows kept in id order.
CREATE TABLE dbtables (
    id   INTEGER PRIMARY KEY,
    name TEXT NOT NULL DEFAULT ''
);
CREATE TABLE dbcolumns (
    table_id INTEGER NOT NULL REFERENCES dbtables(id) ON DELETE CASCADE,
    col      INTEGER NOT NULL,
    name     TEXT NOT NULL,
    type     TEXT NOT NULL CHECK (type IN ('N', 'T')),
    width    REAL NOT NULL DEFAULT 0,
    PRIMARY KEY (table_id, col)
);
CREATE TABLE dbrows (
    id       INTEGER PRIMARY KEY,
    table_id INTEGER NOT NULL REFERENCES dbtables(id) ON DELETE CASCADE,
    height   REAL NOT NULL DEFAULT 0
);
CREATE INDEX dbrows_table ON dbrows(table_id, id);
CREATE TABLE dbcells (
    row_id INTEGER NOT NULL REFERENCES dbrows(id) ON DELETE CASCADE,
    col    INTEGER NOT NULL,
    value,
    PRIMARY KEY (row_id, col)
);

-- Elements: catalogue parts in folders, child elements of an element, stored objects.
CREATE TABLE elements (
    id         INTEGER PRIMARY KEY,
    node_id    INTEGER REFERENCES nodes(id) ON DELETE SET NULL,
    parent     INTEGER REFERENCES elements(id) ON DELETE CASCADE,
    position   INTEGER NOT NULL DEFAULT 0,
    name       TEXT NOT NULL DEFAULT '',
    text2      TEXT NOT NULL DEFAULT '',
    text3      TEXT NOT NULL DEFAULT '',
    kind       INTEGER NOT NULL DEFAULT 0,
    class_name TEXT NOT NULL DEFAULT '',
    value      TEXT NOT NULL DEFAULT '',
    script     TEXT NOT NULL DEFAULT '',
    picture    BLOB,
    table_id   INTEGER REFERENCES dbtables(id) ON DELETE SET NULL,
    stamp      INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX elements_node ON elements(node_id, position);
CREATE INDEX elements_parent ON elements(parent, position);
CREATE INDEX elements_kind ON elements(kind);
