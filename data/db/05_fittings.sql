-- Standard fittings of the catalogue, so that a route of every connection type used here can be
-- fitted out: elbows, tees, crosses, angles, adaptors, reducers and flanges with their ports
-- (work planes "WP%d", numbered from 11 for the bodies of cutting-ring joints) and port sizes
-- ("rDnE%d" for cone joints, "rdE%d" with the walls "rS%d" for weld joints, "Dtr%d" for
-- cutting rings, "DN%d" for threads). Each has a small size table.

INSERT INTO nodes (id, parent, position, name, caption) VALUES
    (16, 10, 6, '3', 'T-Joints'),
    (17, 10, 7, '5', '135 Angles'),
    (18, 10, 8, '6', 'Adaptors'),
    (44, 40, 4, '25', 'Increasers'),
    (45, 40, 5, '40', 'Flanges'),
    (50, 2, 5, '5', 'Cutting ring'),
    (51, 50, 1, '1', 'Pipes'),
    (52, 50, 2, '3', 'T-Joints'),
    (53, 50, 3, '8', 'Sleeve Nuts'),
    (54, 50, 4, '31', 'Rings cutting'),
    (90, 2, 6, '9', 'Cylinder thread'),
    (91, 90, 1, '1', 'Pipes'),
    (92, 90, 2, '4', '90 Angles'),
    (93, 90, 3, '2', 'Cross tees');

INSERT INTO dbtables (id, name) VALUES
    (21, 'Elbow 90'), (22, 'Elbow 45'), (23, 'Tee'), (24, 'Reducing tee'), (25, 'Reducer'), (26, 'Flange'),
    (27, '3ExtCone'), (28, '2ExtCone135'), (29, 'Adaptor'), (30, 'Tube DIN 2391'), (31, 'Tee DIN 2353'),
    (32, 'Nut DIN 3870'), (33, 'Ring DIN 3861'), (34, 'Tube GOST 3262'), (35, 'Angle GOST 8946'),
    (36, 'Cross GOST 8951');

INSERT INTO dbcolumns (table_id, col, name, type) VALUES
    (21, 0, 'B', 'N'), (21, 1, 's', 'N'), (21, 2, 'Ug', 'N'),
    (22, 0, 'B', 'N'), (22, 1, 's', 'N'), (22, 2, 'Ug', 'N'),
    (23, 0, 'B', 'N'), (23, 1, 's', 'N'),
    (24, 0, 'B', 'N'), (24, 1, 's', 'N'), (24, 2, 'B2', 'N'),
    (25, 0, 'B', 'N'), (25, 1, 's', 'N'), (25, 2, 'B2', 'N'),
    (26, 0, 'B', 'N'), (26, 1, 's', 'N'),
    (27, 0, 'Dn', 'N'), (28, 0, 'Dn', 'N'), (29, 0, 'Dn', 'N'),
    (30, 0, 'Dtr', 'N'), (30, 1, 'B', 'N'), (30, 2, 's', 'N'),
    (31, 0, 'Dtr', 'N'), (32, 0, 'Dtr', 'N'), (33, 0, 'Dtr', 'N'),
    (34, 0, 'B', 'N'), (34, 1, 's', 'N'), (34, 2, 'line', 'N'), (34, 3, 'Passage', 'N'),
    (35, 0, 'DN', 'N'), (36, 0, 'DN', 'N');

INSERT INTO dbrows (id, table_id) VALUES
    (2101, 21), (2102, 21), (2201, 22), (2202, 22), (2301, 23), (2302, 23), (2401, 24), (2501, 25),
    (2601, 26), (2602, 26), (2701, 27), (2801, 28), (2901, 29), (3001, 30), (3002, 30), (3101, 31),
    (3201, 32), (3301, 33), (3401, 34), (3402, 34), (3403, 34), (3501, 35), (3502, 35), (3601, 36);

INSERT INTO dbcells (row_id, col, value) VALUES
    (2101, 0, 57.0), (2101, 1, 3.5), (2101, 2, 90.0), (2102, 0, 89.0), (2102, 1, 4.0), (2102, 2, 90.0),
    (2201, 0, 57.0), (2201, 1, 3.5), (2201, 2, 45.0), (2202, 0, 89.0), (2202, 1, 4.0), (2202, 2, 45.0),
    (2301, 0, 57.0), (2301, 1, 3.5), (2302, 0, 89.0), (2302, 1, 4.0),
    (2401, 0, 57.0), (2401, 1, 3.5), (2401, 2, 32.0),
    (2501, 0, 57.0), (2501, 1, 3.5), (2501, 2, 32.0),
    (2601, 0, 57.0), (2601, 1, 3.5), (2602, 0, 89.0), (2602, 1, 4.0),
    (2701, 0, 16.0), (2801, 0, 16.0), (2901, 0, 16.0),
    (3001, 0, 12.0), (3001, 1, 12.0), (3001, 2, 1.5), (3002, 0, 16.0), (3002, 1, 16.0), (3002, 2, 2.0),
    (3101, 0, 12.0), (3201, 0, 12.0), (3301, 0, 12.0),
    (3401, 0, 21.3), (3401, 1, 2.8), (3401, 2, 2.0), (3401, 3, 15.0),
    (3402, 0, 26.8), (3402, 1, 2.8), (3402, 2, 2.0), (3402, 3, 20.0),
    (3403, 0, 33.5), (3403, 1, 3.2), (3403, 2, 2.0), (3403, 3, 25.0),
    (3501, 0, 15.0), (3502, 0, 20.0), (3601, 0, 15.0);

INSERT INTO elements (id, node_id, position, name, text2, text3, script, picture, table_id) VALUES
    -- Weld joint: elbows of 90 and 45 degrees, an equal and a reducing tee, a reducer, a flange.
    (0x42B1593E995E1001, 42, 3, 'Elbow 90', 'GOST 17375-2001', 'Seamless steel elbow 90 degrees',
'event node
text strTheName Elbow90
text strTheType Bend
text strTheSubType Elbow
number B 57
number s 3.5
number Ug 90
number rdE1 57
number rdE2 57
number rS1 3.5
number rS2 3.5
workpoint WP1 0 0 0 -1 0 0
workpoint WP2 86 86 0 0 1 0', trm_picture(32, 32, 0x996633), 21),
    (0x42B1593E995E1002, 42, 4, 'Elbow 45', 'GOST 17375-2001', 'Seamless steel elbow 45 degrees',
'event node
text strTheName Elbow45
text strTheType Bend
text strTheSubType Elbow
number B 57
number s 3.5
number Ug 45
number rdE1 57
number rdE2 57
number rS1 3.5
number rS2 3.5
workpoint WP1 0 0 0 -1 0 0
workpoint WP2 59.7487 24.7487 0 0.70710678 0.70710678 0', trm_picture(32, 32, 0x996666), 22),
    (0x42B1593E995E1003, 43, 2, 'Tee', 'GOST 17376-2001', 'Seamless steel equal tee, weld ends',
'event node
text strTheName Tee
text strTheType Tee
text strTheSubType Equal
number B 57
number s 3.5
number rdE1 57
number rdE2 57
number rdE3 57
number rS1 3.5
number rS2 3.5
number rS3 3.5
workpoint WP1 0 0 0 -1 0 0
workpoint WP2 100 0 0 1 0 0
workpoint WP3 50 50 0 0 1 0', trm_picture(32, 32, 0x663399), 23),
    (0x42B1593E995E1004, 43, 3, 'Reducing tee', 'GOST 17376-2001', 'Seamless steel reducing tee 57x32',
'event node
text strTheName TeeReducing
text strTheType Tee
text strTheSubType Reducing
number B 57
number s 3.5
number rdE1 57
number rdE2 57
number rdE3 32
number rS1 3.5
number rS2 3.5
number rS3 3
workpoint WP1 0 0 0 -1 0 0
workpoint WP2 100 0 0 1 0 0
workpoint WP3 50 45 0 0 1 0', trm_picture(32, 32, 0x663366), 24),
    (0x42B1593E995E1005, 44, 1, 'Reducer', 'GOST 17378-2001', 'Seamless steel concentric reducer 57x32',
'event node
text strTheName Reducer
text strTheType Reducer
text strTheSubType Concentric
number B 57
number s 3.5
number rdE1 57
number rdE2 32
number rS1 3.5
number rS2 3
workpoint WP1 0 0 0 -1 0 0
workpoint WP2 80 0 0 1 0 0', trm_picture(32, 32, 0x669933), 25),
    (0x42B1593E995E1006, 45, 1, 'Flange', 'GOST 33259-2015', 'Steel flat welding flange',
'event node
text strTheName Flange
text strTheType vaFlatFlange
text strTheSubType vaPipeFlange
number B 57
number s 3.5
number rdE2 57
number rS2 3.5
workpoint WP1 0 0 0 -1 0 0
workpoint WP2 20 0 0 1 0 0', trm_picture(32, 32, 0x999933), 26),
    -- External cone: a tee, a 135 degree angle and an adaptor.
    (0x42B1593E995E1011, 16, 1, '3ExtCone', 'GOST 16056-70', 'Tee with three external cones',
'event node
text strTheName 3ExtCone
text strTheType 3Angle
text strTheSubType
number rDnE1 16
number rDnE2 16
number rDnE3 16
workpoint WP1 0 0 0 -1 0 0
workpoint WP2 40 0 0 1 0 0
workpoint WP3 20 20 0 0 1 0', trm_picture(32, 32, 0xCC6666), 27),
    (0x42B1593E995E1012, 17, 1, '2ExtCone135', 'GOST 16055-70', 'Angle 135 degrees with two external cones',
'event node
text strTheName 2ExtCone135
text strTheType 2Angle
text strTheSubType
number rDnE1 16
number rDnE2 16
workpoint WP1 0 0 0 -1 0 0
workpoint WP2 34.1421 14.1421 0 0.70710678 0.70710678 0', trm_picture(32, 32, 0xCC9966), 28),
    (0x42B1593E995E1013, 18, 1, 'Adaptor', 'GOST 16044-70', 'Straight adaptor with two external cones',
'event node
text strTheName Adaptor
text strTheType Adaptor
text strTheSubType
number rDnE1 16
number rDnE2 16
workpoint WP1 0 0 0 -1 0 0
workpoint WP2 30 0 0 1 0 0', trm_picture(32, 32, 0xCCCC66), 29),
    -- Cutting ring: the tube, a tee (its planes numbered from 11), the nut and the ring.
    (0x42B1593E995E1021, 51, 1, 'Tube', 'DIN 2391', 'Precision steel tube',
'event pipe
text strTheName Tube
text strTheType Tube
text strTheSubType Round
number Dtr 12
number B 12
number s 1.5
number Lmax 6000
number l_min 50', trm_picture(32, 32, 0x336699), 30),
    (0x42B1593E995E1022, 52, 1, 'Tee', 'DIN 2353', 'Tee for cutting-ring joints',
'event node
text strTheName TeeCR
text strTheType Tee
text strTheSubType
number Dtr1 12
number Dtr2 12
number Dtr3 12
number Grup 2
number mount 1
workpoint WP11 0 0 0 -1 0 0
workpoint WP12 40 0 0 1 0 0
workpoint WP13 20 20 0 0 1 0', trm_picture(32, 32, 0x663399), 31),
    (0x42B1593E995E1023, 53, 1, 'Nut', 'DIN 3870', 'Nut for cutting-ring joints',
'event kit
text strTheName NutCR
text strTheType SleeveNut
number Dtr 12
number Grup 2', trm_picture(32, 32, 0x996633), 32),
    (0x42B1593E995E1024, 54, 1, 'Cutting ring', 'DIN 3861', 'Cutting ring',
'event kit
text strTheName RingCR
text strTheType Ring
number Dtr 12
number Grup 2', trm_picture(32, 32, 0x999999), 33),
    -- Cylinder thread: a water and gas tube, a 90 degree angle and a cross.
    (0x42B1593E995E1031, 91, 1, 'Tube', 'GOST 3262-75', 'Water and gas steel tube',
'event pipe
text strTheName Tube
text strTheType Tube
text strTheSubType Round
number B 21.3
number s 2.8
number Passage 15
text Rezb G1/2
number d 20.955
number l2 14
number Lmax 6000
number l_min 100
number Tube_Series 2', trm_picture(32, 32, 0x336666), 34),
    (0x42B1593E995E1032, 92, 1, 'Angle', 'GOST 8946-75', 'Malleable iron angle 90 degrees',
'event node
text strTheName AngleThread
text strTheType 2Angle
text strTheSubType
number DN1 15
number DN2 15
number Isp 1
workpoint WP1 0 0 0 -1 0 0
workpoint WP2 26 26 0 0 1 0', trm_picture(32, 32, 0xCC6633), 35),
    (0x42B1593E995E1033, 93, 1, 'Cross', 'GOST 8951-75', 'Malleable iron cross',
'event node
text strTheName CrossThread
text strTheType 4Angle
text strTheSubType
number DN1 15
number DN2 15
number DN3 15
number DN4 15
number Isp 1
workpoint WP1 0 0 0 -1 0 0
workpoint WP2 26 26 0 0 1 0
workpoint WP3 52 0 0 1 0 0
workpoint WP4 26 -26 0 0 -1 0', trm_picture(32, 32, 0xCC3366), 36);

-- Clamp and stop ring, ball nipple and conic nipple joints: a tube, a body and the loose parts of
-- their joints (clamping and stopping rings, ball nipples, conic nipples, sleeve nuts), sized by
-- "Dtr%d" with the group "Grup". The choke-face joint admits no catalogue fitting: its folder is
-- there so that the type is offered, and its points take only the virtual fitting.
INSERT INTO nodes (id, parent, position, name, caption) VALUES
    (60, 2, 7, '6', 'Clamp and stop ring'),
    (61, 60, 1, '1', 'Pipes'),
    (62, 60, 2, '3', 'T-Joints'),
    (63, 60, 3, '32', 'Rings clamping'),
    (64, 60, 4, '12', 'Rings stopping'),
    (65, 60, 5, '8', 'Sleeve Nuts'),
    (70, 2, 8, '7', 'Ball nipple'),
    (71, 70, 1, '1', 'Pipes'),
    (72, 70, 2, '4', '90 Angles'),
    (73, 70, 3, '36', 'Nipples ball welded'),
    (74, 70, 4, '8', 'Sleeve Nuts'),
    (80, 2, 9, '8', 'Conic nipple'),
    (81, 80, 1, '1', 'Pipes'),
    (82, 80, 2, '6', 'Adaptors'),
    (83, 80, 3, '34', 'Nipples conical without grooving for rubber ring'),
    (84, 80, 4, '8', 'Sleeve Nuts'),
    (100, 2, 10, '10', 'Choke-face joint');

INSERT INTO dbtables (id, name) VALUES
    (37, 'Tube clamp ring'), (38, 'Tee clamp ring'), (39, 'Ring clamping'), (40, 'Ring stopping'),
    (41, 'Nut clamp ring'), (42, 'Tube ball nipple'), (43, 'Angle ball nipple'), (44, 'Nipple ball welded'),
    (45, 'Nut ball nipple'), (46, 'Tube conic nipple'), (47, 'Adaptor conic nipple'),
    (48, 'Nipple conical'), (49, 'Nut conic nipple');

INSERT INTO dbcolumns (table_id, col, name, type) VALUES
    (37, 0, 'Dtr', 'N'), (37, 1, 'B', 'N'), (37, 2, 's', 'N'), (38, 0, 'Dtr', 'N'), (39, 0, 'Dtr', 'N'),
    (40, 0, 'Dtr', 'N'), (41, 0, 'Dtr', 'N'), (42, 0, 'Dtr', 'N'), (42, 1, 'B', 'N'), (42, 2, 's', 'N'),
    (43, 0, 'Dtr', 'N'), (44, 0, 'Dtr', 'N'), (45, 0, 'Dtr', 'N'), (46, 0, 'Dtr', 'N'), (46, 1, 'B', 'N'),
    (46, 2, 's', 'N'), (47, 0, 'Dtr', 'N'), (48, 0, 'Dtr', 'N'), (49, 0, 'Dtr', 'N');

INSERT INTO dbrows (id, table_id) VALUES
    (3701, 37), (3801, 38), (3901, 39), (4001, 40), (4101, 41), (4201, 42), (4301, 43), (4401, 44),
    (4501, 45), (4601, 46), (4701, 47), (4801, 48), (4901, 49);

INSERT INTO dbcells (row_id, col, value) VALUES
    (3701, 0, 10.0), (3701, 1, 10.0), (3701, 2, 1.0), (3801, 0, 10.0), (3901, 0, 10.0), (4001, 0, 10.0),
    (4101, 0, 10.0), (4201, 0, 10.0), (4201, 1, 10.0), (4201, 2, 1.0), (4301, 0, 10.0), (4401, 0, 10.0),
    (4501, 0, 10.0), (4601, 0, 10.0), (4601, 1, 10.0), (4601, 2, 1.0), (4701, 0, 10.0), (4801, 0, 10.0),
    (4901, 0, 10.0);

INSERT INTO elements (id, node_id, position, name, text2, text3, script, picture, table_id) VALUES
    -- Clamp and stop ring: the body's planes are numbered from 11, as for cutting rings.
    (0x42B1593E995E1041, 61, 1, 'Tube', 'GOST 8734-75', 'Cold-drawn steel tube',
'event pipe
text strTheName Tube
text strTheType Tube
text strTheSubType Round
number Dtr 10
number B 10
number s 1
number Lmax 6000
number l_min 50', trm_picture(32, 32, 0x336699), 37),
    (0x42B1593E995E1042, 62, 1, 'Tee', 'OST 5.5106-74', 'Tee for clamp and stop ring joints',
'event node
text strTheName TeeCSR
text strTheType Tee
text strTheSubType
number Dtr1 10
number Dtr2 10
number Dtr3 10
number Grup 2
workpoint WP11 0 0 0 -1 0 0
workpoint WP12 40 0 0 1 0 0
workpoint WP13 20 20 0 0 1 0', trm_picture(32, 32, 0x663399), 38),
    (0x42B1593E995E1043, 63, 1, 'Clamping ring', 'OST 5.5112-74', 'Clamping ring',
'event kit
text strTheName RingClamp
text strTheType Ring
number Dtr 10
number Grup 2', trm_picture(32, 32, 0x999999), 39),
    (0x42B1593E995E1044, 64, 1, 'Stopping ring', 'OST 5.5113-74', 'Stopping ring',
'event kit
text strTheName RingStop
text strTheType Ring
number Dtr 10
number Grup 2', trm_picture(32, 32, 0x999966), 40),
    (0x42B1593E995E1045, 65, 1, 'Nut', 'OST 5.5111-74', 'Sleeve nut for clamp and stop ring joints',
'event kit
text strTheName NutCSR
text strTheType SleeveNut
number Dtr 10
number Grup 2', trm_picture(32, 32, 0x996633), 41),
    -- Ball nipple: the tube, a 90 degree angle, the welded ball nipple and its nut.
    (0x42B1593E995E1051, 71, 1, 'Tube', 'GOST 8734-75', 'Cold-drawn steel tube',
'event pipe
text strTheName Tube
text strTheType Tube
text strTheSubType Round
number Dtr 10
number B 10
number s 1
number Lmax 6000
number l_min 50', trm_picture(32, 32, 0x336699), 42),
    (0x42B1593E995E1052, 72, 1, 'Angle', 'GOST 13957-74', 'Angle 90 degrees for ball nipple joints',
'event node
text strTheName AngleBN
text strTheType 2Angle
text strTheSubType
number Dtr1 10
number Dtr2 10
number Grup 2
workpoint WP1 0 0 0 -1 0 0
workpoint WP2 20 20 0 0 1 0', trm_picture(32, 32, 0xCC6633), 43),
    (0x42B1593E995E1053, 73, 1, 'Ball nipple', 'GOST 13954-74', 'Welded ball nipple',
'event kit
text strTheName NippleBall
text strTheType Nipple
number Dtr 10
number Grup 2', trm_picture(32, 32, 0x669999), 44),
    (0x42B1593E995E1054, 74, 1, 'Nut', 'GOST 13958-74', 'Sleeve nut for ball nipple joints',
'event kit
text strTheName NutBN
text strTheType SleeveNut
number Dtr 10
number Grup 2', trm_picture(32, 32, 0x996633), 45),
    -- Conic nipple: the tube, a straight adaptor, the conical nipple and its nut.
    (0x42B1593E995E1061, 81, 1, 'Tube', 'GOST 8734-75', 'Cold-drawn steel tube',
'event pipe
text strTheName Tube
text strTheType Tube
text strTheSubType Round
number Dtr 10
number B 10
number s 1
number Lmax 6000
number l_min 50', trm_picture(32, 32, 0x336699), 46),
    (0x42B1593E995E1062, 82, 1, 'Adaptor', 'GOST 22826-83', 'Straight adaptor for conic nipple joints',
'event node
text strTheName AdaptorCN
text strTheType Adaptor
text strTheSubType
number Dtr1 10
number Dtr2 10
number Grup 2
workpoint WP1 0 0 0 -1 0 0
workpoint WP2 30 0 0 1 0 0', trm_picture(32, 32, 0xCCCC66), 47),
    (0x42B1593E995E1063, 83, 1, 'Conical nipple', 'GOST 22827-83', 'Conical nipple without groove',
'event kit
text strTheName NippleConic
text strTheType Nipple
number Dtr 10
number Grup 2', trm_picture(32, 32, 0x669966), 48),
    (0x42B1593E995E1064, 84, 1, 'Nut', 'GOST 22828-83', 'Sleeve nut for conic nipple joints',
'event kit
text strTheName NutCN
text strTheType SleeveNut
number Dtr 10
number Grup 2', trm_picture(32, 32, 0x996633), 49);
