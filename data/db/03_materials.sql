-- Gear materials: one table of 18 columns, one steel a row, held by the element whose key has
-- the bits 42B1EA0DCFE18300. Columns: 0 steel grade, 1 heat treatment, 2 surface hardness,
-- 3 core hardness, 4 SIG_Flimb, 5 Y_g, 6 Y_d, 7 S_F, 8 SIG_FSt, 9 half-product making,
-- 10 SIG_T, 11-15 comment in pieces, 16 unit of the surface hardness, 17 unit of the core
-- hardness (0 HRC, 1 HB, 2 HV).

INSERT INTO dbtables (id, name) VALUES (100, 'Gear materials');

INSERT INTO dbcolumns (table_id, col, name, type) VALUES
    (100, 0, 'Quality', 'T'), (100, 1, 'TT', 'N'), (100, 2, 'H_0', 'N'), (100, 3, 'H_K', 'N'),
    (100, 4, 'SIG_Flimb', 'N'), (100, 5, 'Y_g', 'N'), (100, 6, 'Y_d', 'N'), (100, 7, 'S_F', 'N'),
    (100, 8, 'SIG_FSt', 'N'), (100, 9, 'BM', 'N'), (100, 10, 'SIG_T', 'N'),
    (100, 11, 'Comment1', 'T'), (100, 12, 'Comment2', 'T'), (100, 13, 'Comment3', 'T'),
    (100, 14, 'Comment4', 'T'), (100, 15, 'Comment5', 'T'), (100, 16, 'H_0U', 'N'), (100, 17, 'H_KU', 'N');

INSERT INTO dbrows (id, table_id) VALUES (10001, 100), (10002, 100), (10003, 100);

INSERT INTO dbcells (row_id, col, value) VALUES
    -- 12Х2Н4ВА, carburized, forged (the spur calculators' steel).
    (10001, 0, '12Х2Н4ВА'), (10001, 1, 3.0), (10001, 2, 58.0), (10001, 3, 400.0), (10001, 4, 820.0),
    (10001, 5, 0.75), (10001, 6, 1.0), (10001, 7, 1.55), (10001, 8, 2800.0), (10001, 9, 0.0),
    (10001, 10, 850.0), (10001, 11, ''), (10001, 12, ''), (10001, 13, ''), (10001, 14, ''),
    (10001, 15, ''), (10001, 16, 0.0), (10001, 17, 1.0),
    -- 40Х hardened by high frequency current, rolled (the bevel calculator's pinion steel).
    (10002, 0, '40Х'), (10002, 1, 6.0), (10002, 2, 54.0), (10002, 3, 250.0), (10002, 4, 580.0),
    (10002, 5, 1.0), (10002, 6, 1.0), (10002, 7, 1.7), (10002, 8, 1800.0), (10002, 9, 2.0),
    (10002, 10, 850.0), (10002, 11, ''), (10002, 12, ''), (10002, 13, ''), (10002, 14, ''),
    (10002, 15, ''), (10002, 16, 0.0), (10002, 17, 1.0),
    -- 40Х martempered, rolled (the bevel calculator's gear steel).
    (10003, 0, '40Х'), (10003, 1, 1.0), (10003, 2, 245.0), (10003, 3, 245.0), (10003, 4, 430.0),
    (10003, 5, 1.0), (10003, 6, 1.0), (10003, 7, 1.7), (10003, 8, 1590.0), (10003, 9, 2.0),
    (10003, 10, 550.0), (10003, 11, ''), (10003, 12, ''), (10003, 13, ''), (10003, 14, ''),
    (10003, 15, ''), (10003, 16, 1.0), (10003, 17, 1.0);

INSERT INTO elements (id, position, name, text3, class_name, table_id) VALUES
    (0x42B1EA0DCFE18300, 10, 'Gear materials', 'Steels of gears with their strength data', 'Table', 100);
