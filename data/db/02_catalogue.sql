-- The fitting catalogue: folder "TRM System", its table "Pipe_Route_Fittings_References" with
-- one folder per connection type (named by its number) and below it one folder per fitting
-- category (named by its number), each holding its catalogue elements.

INSERT INTO nodes (id, parent, position, name, caption) VALUES
    (1, NULL, 1, 'TRM System', 'TRM System'),
    (2, 1, 1, 'Pipe_Route_Fittings_References', 'Pipe route fittings references'),
    (10, 2, 1, '1', 'External cone'),
    (11, 10, 1, '1', 'Pipes'),
    (12, 10, 2, '4', '90 Angles'),
    (13, 10, 3, '2', 'Cross tees'),
    (14, 10, 4, '7', 'Nipples'),
    (15, 10, 5, '8', 'Sleeve Nuts'),
    (20, 2, 2, '2', 'Internal cone'),
    (21, 20, 1, '1', 'Pipes'),
    (22, 20, 2, '4', '90 Angles'),
    (23, 20, 3, '7', 'Nipples'),
    (24, 20, 4, '8', 'Sleeve Nuts'),
    (25, 20, 5, '12', 'Rings stopping'),
    (30, 2, 3, '3', 'Expanded joint'),
    (31, 30, 1, '1', 'Pipes'),
    (40, 2, 4, '4', 'Weld joint'),
    (41, 40, 1, '1', 'Pipes'),
    (42, 40, 2, '26', 'Bends'),
    (43, 40, 3, '3', 'Tees');

-- Size tables of the catalogue elements (ids 1 to 30).
INSERT INTO dbtables (id, name) VALUES
    (1, 'PipeWithExternalCone'), (2, '2ExtCone'), (3, '4ExtCone'), (4, 'Nipple'), (5, 'SleeveNut'),
    (6, 'PipeWithInternalCone'), (7, '2IntCone'), (8, 'Nipple 16040'), (9, 'Nipple 16042'),
    (10, 'Nipple 16041'), (11, 'Nipple 16043'), (12, 'Ring 16048'), (13, 'Sleeve Nut 16046'),
    (14, 'Sleeve Nut 16047'), (15, 'Expanded tube'), (16, 'Tube'), (17, 'Bend'),
    (18, 'PDMS tube'), (19, 'PDMS tee'), (20, 'PDMS bend');

INSERT INTO dbcolumns (table_id, col, name, type) VALUES
    (1, 0, 'Dn', 'N'), (1, 1, 'B', 'N'), (1, 2, 's', 'N'),
    (2, 0, 'Dn', 'N'), (3, 0, 'Dn', 'N'), (4, 0, 'Dn', 'N'), (5, 0, 'Dn', 'N'),
    (6, 0, 'Dn', 'N'), (6, 1, 'B', 'N'), (6, 2, 's', 'N'),
    (7, 0, 'Dn', 'N'), (8, 0, 'Dn', 'N'), (9, 0, 'Dn', 'N'), (10, 0, 'Dn', 'N'), (11, 0, 'Dn', 'N'),
    (12, 0, 'Dn', 'N'), (13, 0, 'Dn', 'N'), (14, 0, 'Dn', 'N'),
    (15, 0, 'Dn', 'N'), (15, 1, 'B', 'N'), (15, 2, 's', 'N'),
    (16, 0, 'B', 'N'), (16, 1, 's', 'N'), (16, 2, 'line', 'N'), (16, 3, 'Passage', 'N'),
    (17, 0, 'B', 'N'), (17, 1, 's', 'N'), (17, 2, 'Ug', 'N'),
    (18, 0, 'B', 'N'), (18, 1, 's', 'N'),
    (19, 0, 'B', 'N'), (19, 1, 's', 'N'),
    (20, 0, 'B', 'N'), (20, 1, 's', 'N'), (20, 2, 'Ug', 'N');

INSERT INTO dbrows (id, table_id) VALUES
    (101, 1), (102, 1), (103, 1),
    (201, 2), (301, 3), (401, 4), (501, 5),
    (601, 6), (602, 6),
    (701, 7), (801, 8), (901, 9), (1001, 10), (1101, 11), (1201, 12), (1301, 13), (1401, 14),
    (1501, 15), (1502, 15),
    (1601, 16), (1602, 16), (1603, 16), (1604, 16), (1605, 16),
    (1701, 17), (1702, 17), (1703, 17),
    (1801, 18), (1802, 18), (1901, 19), (1902, 19), (2001, 20), (2002, 20);

INSERT INTO dbcells (row_id, col, value) VALUES
    (101, 0, 10.0), (101, 1, 14.0), (101, 2, 2.0),
    (102, 0, 16.0), (102, 1, 20.0), (102, 2, 2.0),
    (103, 0, 20.0), (103, 1, 25.0), (103, 2, 2.5),
    (201, 0, 16.0), (301, 0, 16.0), (401, 0, 16.0), (501, 0, 16.0),
    (601, 0, 10.0), (601, 1, 14.0), (601, 2, 2.0),
    (602, 0, 16.0), (602, 1, 20.0), (602, 2, 2.5),
    (701, 0, 16.0), (801, 0, 16.0), (901, 0, 16.0), (1001, 0, 16.0), (1101, 0, 16.0),
    (1201, 0, 16.0), (1301, 0, 16.0), (1401, 0, 16.0),
    (1501, 0, 16.0), (1501, 1, 20.0), (1501, 2, 2.0),
    (1502, 0, 20.0), (1502, 1, 25.0), (1502, 2, 2.5),
    (1601, 0, 25.0), (1601, 1, 2.5), (1601, 2, 1.0), (1601, 3, 20.0),
    (1602, 0, 32.0), (1602, 1, 3.0), (1602, 2, 1.0), (1602, 3, 25.0),
    (1603, 0, 38.0), (1603, 1, 3.0), (1603, 2, 2.0), (1603, 3, 32.0),
    (1604, 0, 57.0), (1604, 1, 3.5), (1604, 2, 2.0), (1604, 3, 50.0),
    (1605, 0, 25.0), (1605, 1, 3.0), (1605, 2, 1.0), (1605, 3, 20.0),
    (1701, 0, 25.0), (1701, 1, 2.5), (1701, 2, 90.0),
    (1702, 0, 25.0), (1702, 1, 2.5), (1702, 2, 45.0),
    (1703, 0, 32.0), (1703, 1, 3.0), (1703, 2, 90.0),
    (1801, 0, 57.0), (1801, 1, 3.5), (1802, 0, 89.0), (1802, 1, 4.0),
    (1901, 0, 57.0), (1901, 1, 3.5), (1902, 0, 89.0), (1902, 1, 4.0),
    (2001, 0, 57.0), (2001, 1, 3.5), (2001, 2, 90.0), (2002, 0, 89.0), (2002, 1, 4.0), (2002, 2, 90.0);

-- Catalogue elements. The part script of each is read by the parametric part (see the database
-- header for its statements).
INSERT INTO elements (id, node_id, position, name, text2, text3, script, picture, table_id) VALUES
    -- External cone: reference tube of connection type 1 (19540205924362.0).
    (0x42B1C58F08700A00, 11, 1, 'Pipe with external cone', 'GOST 8734-75', 'Tube for external cone joints',
'event pipe
text strTheName PipeWithExternalCone
text strTheType Pipe
text strTheSubType
number Dn 16
number B 20
number s 2
number D 20
number rDn 16
number rW 2
number rD 20
point pntEnd 0 0 0
vector vecEnd -1 0 0', trm_picture(32, 32, 0x3366CC), 1),
    (0x42B1593E995E0100, 12, 1, '2ExtCone', 'GOST 16054-70', 'Angle with two external cones',
'event node
text strTheName 2ExtCone
text strTheType 2Angle
text strTheSubType
number rDnE1 16
number rDnE2 16
number rLE1 20
number rLE2 20
number rIOitem2 1
workpoint WP1 0 0 0 -1 0 0
workpoint WP2 20 20 0 0 1 0', trm_picture(32, 32, 0xCC6633), 2),
    (0x42B1593E995E0200, 13, 1, '4ExtCone', 'GOST 16058-70', 'Cross tee with four external cones',
'event node
text strTheName 4ExtCone
text strTheType 4Angle
text strTheSubType
number rDnE1 16
number rDnE2 16
number rDnE3 16
number rDnE4 16
number rLE1 20
number rLE2 20
number rLE3 20
number rLE4 20
workpoint WP1 0 0 0 -1 0 0
workpoint WP2 20 20 0 0 1 0
workpoint WP3 40 0 0 1 0 0
workpoint WP4 20 -20 0 0 -1 0', trm_picture(32, 32, 0xCC3366), 3),
    -- External-cone nipple 19074439986691.0 and nut 19073422918121.0.
    (0x42B1591D383E0300, 14, 1, 'Nipple', 'GOST 16039-70', 'Nipple for external cone joints',
'event kit
text strTheName Nipple
text strTheType Nipple
number rDn 16', trm_picture(32, 32, 0x339966), 4),
    (0x42B158E09901E900, 15, 1, 'Sleeve Nut', 'GOST 16045-70', 'Sleeve nut for external cone joints',
'event kit
text strTheName SleeveNut
text strTheType SleeveNut
number rDn 16', trm_picture(32, 32, 0x996633), 5),
    -- Internal cone.
    (0x42B1593E995E0300, 21, 1, 'Pipe with internal cone', 'GOST 8734-75', 'Tube for internal cone joints',
'event pipe
text strTheName PipeWithInternalCone
text strTheType Pipe
text strTheSubType
number Dn 16
number B 20
number s 2.5
number rDn 16
number rW 2.5
point pntEnd 0 0 0
vector vecEnd -1 0 0
number KitSelected 0
number KitTypeEnv1 0
number KitTypeHead1 0
number KitTypeEnv2 0
number KitTypeHead2 0
number KitAction2 0
number rManualConnect 0
point pntKit1 0 0 0
vector vecKit1 1 0 0
point pntKit2 0 0 0
vector vecKit2 -1 0 0', trm_picture(32, 32, 0x3399CC), 6),
    (0x42B1593E995E0400, 22, 1, '2IntCone', 'GOST 16054-70', 'Angle with two internal cones',
'event node
text strTheName 2IntCone
text strTheType 2Angle
text strTheSubType
number rDnE1 16
number rDnE2 16
number rLE1 20
number rLE2 20
workpoint WP1 0 0 0 -1 0 0
workpoint WP2 20 20 0 0 1 0', trm_picture(32, 32, 0xCC9933), 7),
    -- The kit parts E1 to E7 of internal-cone pipes.
    (0x48B2D96B9840AFC7, 23, 1, 'Nipple', 'GOST 16040-70', 'Nipple, hemispherical head, not aggressive environment',
'event kit
text strTheName Nipple
text strTheType Nipple
number rDn 16', trm_picture(32, 32, 0x66CC33), 8),
    (0x4CA4A2252B3ED749, 23, 2, 'Nipple', 'GOST 16042-70', 'Nipple, hemispherical head, aggressive environment',
'event kit
text strTheName Nipple
text strTheType Nipple
number rDn 16', trm_picture(32, 32, 0x66CC66), 9),
    (0x4421F95F27A1D1FA, 23, 3, 'Nipple', 'GOST 16041-70', 'Nipple, spherical head, not aggressive environment',
'event kit
text strTheName Nipple
text strTheType Nipple
number rDn 16', trm_picture(32, 32, 0x33CC66), 10),
    (0x573B92FDCF07DA68, 23, 4, 'Nipple', 'GOST 16043-70', 'Nipple, spherical head, aggressive environment',
'event kit
text strTheName Nipple
text strTheType Nipple
number rDn 16', trm_picture(32, 32, 0x33CC99), 11),
    (0x527497AEF5F5F134, 25, 1, 'Ring', 'GOST 16048-70', 'Ring for spherical nipple heads',
'event kit
text strTheName Ring
text strTheType Ring
number rDn 16', trm_picture(32, 32, 0x999999), 12),
    (0x4A5C0EEE1ECF8698, 24, 1, 'Sleeve Nut', 'GOST 16046-70', 'Sleeve nut for hemispherical nipple heads',
'event kit
text strTheName SleeveNut
text strTheType SleeveNut
number rDn 16', trm_picture(32, 32, 0x996666), 13),
    (0x49870256E4C380EB, 24, 2, 'Sleeve Nut', 'GOST 16047-70', 'Sleeve nut for spherical nipple heads',
'event kit
text strTheName SleeveNut
text strTheType SleeveNut
number rDn 16', trm_picture(32, 32, 0x669966), 14),
    -- Expanded joint: reference tube of connection type 3 (5.06694148459e+65).
    (0x4D933ED22BBB349C, 31, 1, 'Expanded tube', 'GOST 8734-75', 'Tube for expanded joints',
'event pipe
text strTheName Tube
text strTheType Tube
text strTheSubType Round
number Dn 16
number B 20
number s 2
number D 20', trm_picture(32, 32, 0x6666CC), 15),
    -- Weld joint: the tube of the test pipeline (8.100574677677002e+88) and a bend.
    (0x52645C4596D2EF80, 41, 1, 'Tube', 'GOST 8732-78', 'Seamless hot-rolled steel tube',
'event pipe
text strTheName Tube
text strTheType Tube
text strTheSubType Round
number B 25
number s 2.5
number Lmax 6000
number l_min 100
number Tube_Type 3
number Tube_Series 2
number R_isg 40', trm_picture(32, 32, 0x336699), 16),
    (0x42B1593E995E0500, 42, 1, 'Bend', 'GOST 17375-2001', 'Seamless steel bend',
'event kit
text strTheName Bend
text strTheType Bend
number B 25
number s 2.5
number Ug 90
number rDnE1 25
number rDnE2 25', trm_picture(32, 32, 0x993366), 17),
    -- Weld joint: the parts the PDMS import chooses, the tube (8.632695789596001e+87), the tee
    -- (8.6326908146339995e+40) and the bend (8.632687860634e+71).
    (0x52315BBAD8F3CE21, 41, 2, 'Tube', 'GOST 10704-91', 'Electric-welded steel tube',
'event pipe
text strTheName Tube
text strTheType Tube
text strTheSubType Round
number B 57
number s 3.5
number Lmax 12000
number l_min 100
number Tube_Type 3
number Tube_Series 2
number R_isg 85', trm_picture(32, 32, 0x336666), 18),
    (0x486FB624B7B2817D, 43, 1, 'Tee', 'GOST 17376-2001', 'Seamless steel equal tee',
'event node
text strTheName Tee
text strTheType Tee
number B 57
number s 3.5
number rDnE1 57
number rDnE2 57
number rDnE3 57
workpoint WP1 0 0 0 -1 0 0
workpoint WP2 100 0 0 1 0 0
workpoint WP3 50 50 0 0 1 0', trm_picture(32, 32, 0x663399), 19),
    (0x4EDF451ACF6A545A, 42, 2, 'Bend', 'GOST 17375-2001', 'Seamless steel bend 90 degrees',
'event kit
text strTheName Bend
text strTheType Bend
number B 57
number s 3.5
number Ug 90
number rDnE1 57
number rDnE2 57', trm_picture(32, 32, 0x996633), 20);

-- Library elements outside the folders.
INSERT INTO elements (id, position, name, text2, text3, script, picture) VALUES
    -- The pipe used for tube parts and the touch probe (8.667547593518002e+108).
    (0x568D865CF0A2F1FF, 1, 'Pipe', '', 'Parametric pipe',
'event pipe
text strTheName Pipe
text strTheType Pipe
text strTheSubType
number rDn 20
number Dn 20
number s 2
number D 20
number rPipeLen 0
point pntEnd 0 0 0
vector vecEnd 1 0 0', trm_picture(32, 32, 0x3366CC)),
    -- The straight section of assembled welded bends (7.630394967170001e+104).
    (0x55B54AE73CF29752, 2, 'Bend section', '', 'Straight section of an assembled welded bend',
'event pipe
text strTheName Section
text strTheType Tube
text strTheSubType Round
number B 25
number s 2.5', trm_picture(32, 32, 0x669999)),
    -- The standard assembled bends: children named "std<angle>x<sections>".
    (0x49B23509CB5DFBA9, 3, 'Standard bends', '', 'Standard assembled welded bends', '', NULL);

INSERT INTO elements (id, parent, position, name, text3, picture) VALUES
    (0x42B1593E995E0600, 0x49B23509CB5DFBA9, 1, 'std90x2', 'Bend 90 degrees, 2 sections', trm_picture(48, 48, 0x996699)),
    (0x42B1593E995E0700, 0x49B23509CB5DFBA9, 2, 'std90x3', 'Bend 90 degrees, 3 sections', trm_picture(48, 48, 0x996699)),
    (0x42B1593E995E0800, 0x49B23509CB5DFBA9, 3, 'std45x2', 'Bend 45 degrees, 2 sections', trm_picture(48, 48, 0x996699)),
    (0x42B1593E995E0900, 0x49B23509CB5DFBA9, 4, 'std60x3', 'Bend 60 degrees, 3 sections', trm_picture(48, 48, 0x996699));
