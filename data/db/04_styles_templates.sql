-- Stored specification styles: the styles object (key bits 4EB7C0045C6353C2) whose children
-- are the style records; its "DataStorage" and "Header" children are not styles.
INSERT INTO elements (id, position, name, class_name) VALUES
    (0x4EB7C0045C6353C2, 20, 'Specification styles', 'StylesObject');
INSERT INTO elements (id, parent, position, name, class_name) VALUES
    (0x42B1593E995E0A00, 0x4EB7C0045C6353C2, 1, 'DataStorage', 'DataStorage'),
    (0x42B1593E995E0B00, 0x4EB7C0045C6353C2, 2, 'Header', 'Header');

-- Drawing-table templates (kind 601): tables of text cells with column widths and row heights
-- in millimetres. Cells beginning with '$' mark where the specification export writes.
INSERT INTO dbtables (id, name) VALUES (200, 'Specification, first sheet'), (201, 'Specification, next sheets');

INSERT INTO dbcolumns (table_id, col, name, type, width) VALUES
    (200, 0, 'Format', 'T', 6), (200, 1, 'Zone', 'T', 6), (200, 2, 'Position', 'T', 8),
    (200, 3, 'Mark', 'T', 70), (200, 4, 'Name', 'T', 63), (200, 5, 'Count', 'T', 10), (200, 6, 'Note', 'T', 22),
    (201, 0, 'Format', 'T', 6), (201, 1, 'Zone', 'T', 6), (201, 2, 'Position', 'T', 8),
    (201, 3, 'Mark', 'T', 70), (201, 4, 'Name', 'T', 63), (201, 5, 'Count', 'T', 10), (201, 6, 'Note', 'T', 22);

-- The widths are those of the GOST 2.106 form: 6, 6, 8, 70, 63, 10 and 22 mm. Below the lines,
-- the sheet number and the number of sheets stand under their own captions, so that neither
-- reads as a quantity or a note.
INSERT INTO dbrows (id, table_id, height) VALUES
    (20001, 200, 15), (20002, 200, 8), (20003, 200, 8), (20004, 200, 8), (20005, 200, 8),
    (20006, 200, 8), (20007, 200, 8), (20008, 200, 7), (20009, 200, 8),
    (20101, 201, 15), (20102, 201, 8), (20103, 201, 8), (20104, 201, 8), (20105, 201, 8),
    (20106, 201, 8), (20107, 201, 8), (20108, 201, 8), (20109, 201, 5), (20110, 201, 5);

INSERT INTO dbcells (row_id, col, value) VALUES
    (20001, 0, 'Format'), (20001, 1, 'Zone'), (20001, 2, 'Pos.'), (20001, 3, 'Designation'),
    (20001, 4, 'Name'), (20001, 5, 'Qty.'), (20001, 6, 'Note'),
    (20002, 0, '$HEADER_Format'), (20002, 1, '$HEADER_Zone'), (20002, 2, '$HEADER_Position'),
    (20002, 3, '$HEADER_Mark'), (20002, 4, '$HEADER_Name'), (20002, 5, '$HEADER_Count'),
    (20002, 6, '$HEADER_Note'),
    (20007, 4, '$END'),
    (20008, 5, 'Sheet'), (20008, 6, 'Sheets'),
    (20009, 3, '$STAMP_Mark'), (20009, 4, '$STAMP_Name'), (20009, 5, '$STAMP_SheetNum'),
    (20009, 6, '$STAMP_Sheets'),
    (20101, 0, 'Format'), (20101, 1, 'Zone'), (20101, 2, 'Pos.'), (20101, 3, 'Designation'),
    (20101, 4, 'Name'), (20101, 5, 'Qty.'), (20101, 6, 'Note'),
    (20102, 0, '$HEADER_Format'), (20102, 1, '$HEADER_Zone'), (20102, 2, '$HEADER_Position'),
    (20102, 3, '$HEADER_Mark'), (20102, 4, '$HEADER_Name'), (20102, 5, '$HEADER_Count'),
    (20102, 6, '$HEADER_Note'),
    (20108, 4, '$END'),
    (20109, 6, 'Sheet'),
    (20110, 3, '$STAMP_Mark'), (20110, 6, '$STAMP_SheetNum');

INSERT INTO elements (id, position, name, text3, kind, class_name, table_id) VALUES
    (0x42B1593E995E0C00, 30, 'Specification, first sheet', 'GOST 2.106 form 1', 601, 'TableTemplate', 200),
    (0x42B1593E995E0D00, 31, 'Specification, next sheets', 'GOST 2.106 form 1a', 601, 'TableTemplate', 201);

-- A continuous table: a heading row and one repeat row that the export copies for every line,
-- so the table grows without pages and has no title block.
INSERT INTO dbtables (id, name) VALUES (202, 'Specification, continuous table');
INSERT INTO dbcolumns (table_id, col, name, type, width) VALUES
    (202, 0, 'Position', 'T', 10), (202, 1, 'Mark', 'T', 70), (202, 2, 'Name', 'T', 63), (202, 3, 'Count', 'T', 10);
INSERT INTO dbrows (id, table_id, height) VALUES (20201, 202, 10), (20202, 202, 8);
INSERT INTO dbcells (row_id, col, value) VALUES
    (20201, 0, '$HEADER_Position'), (20201, 1, '$HEADER_Mark'), (20201, 2, '$HEADER_Name'),
    (20201, 3, '$HEADER_Count'), (20202, 0, '$REPEAT');
INSERT INTO elements (id, position, name, text3, kind, class_name, table_id) VALUES
    (0x42B1593E995E1100, 35, 'Specification, continuous table', 'Continuous list', 601, 'TableTemplate', 202);
