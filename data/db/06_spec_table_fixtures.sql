-- Small drawing-table templates (kind 601) of the specification export's tests and examples:
-- a sheet whose END marker ends the Name column three rows below its first line, a sheet that
-- grows by a REPEAT row, and a sheet of ten execution columns with the list of execution sheets.
INSERT INTO dbtables (id, name) VALUES (210, 'Specification, short'), (211, 'Specification, growing'),
    (212, 'Specification, executions');

INSERT INTO dbcolumns (table_id, col, name, type, width) VALUES
    (210, 0, 'Position', 'T', 10), (210, 1, 'Name', 'T', 60), (210, 2, 'Count', 'T', 10), (210, 3, 'Note', 'T', 20),
    (211, 0, 'Position', 'T', 10), (211, 1, 'Name', 'T', 60), (211, 2, 'Count', 'T', 10),
    (212, 0, 'Name', 'T', 50), (212, 1, 'E0', 'T', 8), (212, 2, 'E1', 'T', 8), (212, 3, 'E2', 'T', 8),
    (212, 4, 'E3', 'T', 8), (212, 5, 'E4', 'T', 8), (212, 6, 'E5', 'T', 8), (212, 7, 'E6', 'T', 8),
    (212, 8, 'E7', 'T', 8), (212, 9, 'E8', 'T', 8), (212, 10, 'E9', 'T', 8), (212, 11, 'Caption', 'T', 30),
    (212, 12, 'List', 'T', 60);

INSERT INTO dbrows (id, table_id, height) VALUES
    (21001, 210, 10), (21002, 210, 8), (21003, 210, 8), (21004, 210, 8), (21005, 210, 8), (21006, 210, 8),
    (21007, 210, 8), (21008, 210, 10),
    (21101, 211, 10), (21102, 211, 8), (21103, 211, 8), (21104, 211, 10),
    (21201, 212, 10), (21202, 212, 8), (21203, 212, 8), (21204, 212, 8), (21205, 212, 8), (21206, 212, 8),
    (21207, 212, 10);

INSERT INTO dbcells (row_id, col, value) VALUES
    (21001, 0, 'Pos.'), (21001, 1, 'Name'), (21001, 2, 'Qty.'), (21001, 3, 'Note'),
    (21002, 0, '$HEADER_Position'), (21002, 1, '$HEADER_Name'), (21002, 2, '$HEADER_Count'),
    (21002, 3, '$HEADER_Note'),
    (21005, 1, '$END'), (21006, 1, '$END'),
    (21008, 0, '$STAMP_SheetNum'), (21008, 1, '$STAMP_Name'), (21008, 2, '$STAMP_Sheets'),
    (21101, 0, 'Pos.'), (21101, 1, 'Name'), (21101, 2, 'Qty.'),
    (21102, 0, '$HEADER_Position'), (21102, 1, '$HEADER_Name'), (21102, 2, '$HEADER_Count'),
    (21103, 0, '$REPEAT'),
    (21104, 0, '$STAMP_SheetNum'), (21104, 1, '$STAMP_Name'),
    (21201, 0, 'Name'),
    (21203, 0, '$HEADER_Name'), (21203, 1, '$HEADER_00'), (21203, 2, '$HEADER_01'), (21203, 3, '$HEADER_02'),
    (21203, 4, '$HEADER_03'), (21203, 5, '$HEADER_04'), (21203, 6, '$HEADER_05'), (21203, 7, '$HEADER_06'),
    (21203, 8, '$HEADER_07'), (21203, 9, '$HEADER_08'), (21203, 10, '$HEADER_09'),
    (21203, 11, '$STAMP_Performances'), (21204, 12, '$STAMP_Performances_sheets'),
    (21207, 0, '$STAMP_SheetNum');

INSERT INTO elements (id, position, name, text3, kind, class_name, table_id) VALUES
    (0x42B1593E995E0E00, 32, 'Specification, short', 'Test form: four lines', 601, 'TableTemplate', 210),
    (0x42B1593E995E0F00, 33, 'Specification, growing', 'Test form: repeat row', 601, 'TableTemplate', 211),
    (0x42B1593E995E1000, 34, 'Specification, executions', 'Test form: executions', 601, 'TableTemplate', 212);
