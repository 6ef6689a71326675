-- The handlers of the parametric parts' scripts (the expression parser's language: "on EVENT",
-- statements calling the plug-ins' registered functions with the part's parameters, "end"),
-- added to the catalogue's pipe elements, and the gear parts of the gear dialogs.
--
-- Events: insert (the part placed by the host's command), edit (a double click on the part),
-- grip (a dragged grip: rGrip its index, vecGrip the drag), regenerate (the part redrawn),
-- change (a property set by the user: the proposed values are read), link (a part linked at
-- an end moved: rEnd 1 the start or 2 the end, pntLink and vecLink where that end is now).
-- HostIsDWG is 1 on DWG-type hosts, where alone the grip and redraw functions of pipes are
-- registered.

-- The pipe with external cones, which the host's "pipe" command draws: its dialogs and the
-- nipple-and-nut offer on insert and on edit.
UPDATE elements SET script = script || '
point pntStart 0 0 0
vector vecStart 1 0 0
number rEditResult 0
number rPipeLen 0
on insert
  ExecuteCreatePipeDialog(pntStart, vecStart, pntEnd, vecEnd, rEditResult, rPipeLen)
end
on edit
  ExecuteCreatePipeDialog(pntStart, vecStart, pntEnd, vecEnd, rEditResult, rPipeLen)
end' WHERE id = 0x42B1C58F08700A00;

-- The pipe with internal cones asks for its kit first; the pipe is drawn when one was chosen,
-- and a kit choice given up reports the edit cancelled (2), as the pipe dialog's Cancel does.
UPDATE elements SET script = script || '
point pntStart 0 0 0
vector vecStart 1 0 0
number rEditResult 0
number rPipeLen 0
on insert
  ChooseICEquipmentKit(KitSelected, KitTypeEnv1, KitTypeHead1, KitAction2)
  if KitSelected == 1 ExecuteCreatePipeDialog(pntStart, vecStart, pntEnd, vecEnd, rEditResult, rPipeLen)
  if KitSelected != 1 rEditResult = 2
end
on edit
  ExecuteCreatePipeDialog(pntStart, vecStart, pntEnd, vecEnd, rEditResult, rPipeLen)
end' WHERE id = 0x42B1593E995E0300;

-- Both pipes: their plan path's grips (refused on a path the other kind of host stored) and
-- redraw on DWG-type hosts, their end parameters read
-- back from the path when they are redrawn, and an end that follows a linked part which moved.
UPDATE elements SET script = script || '
on grip
  MovePipePathPoint(rGrip, vecGrip, 0)
end
on regenerate
  if HostIsDWG == 1 UpdatePipeDraw()
  GetPipeEnd(pntEnd, vecEnd)
end
on link
  ResetPipePathEnd(rEnd, pntLink, vecLink)
  GetPipeEnd(pntEnd, vecEnd)
end' WHERE id IN (0x42B1C58F08700A00, 0x42B1593E995E0300);

-- The route tube: the route writes its path, then asks it for its parameters, and the tube reads
-- its end and length back from that path; its edit opens its route in the piping command; a
-- size changed outside the command is queued for the route, which takes it when the host's edit
-- ends. The change function reads the tube's passage, series and work points at its start and
-- end as well.
UPDATE elements SET script = script || '
number Passage 0
number Tube_Series 2
workpoint WP1 0 0 0 1 0 0
workpoint WP2 0 0 0 -1 0 0
number rExternalCone 0
on OnMakeParameters
  URP_MakeParameters()
end
on edit
  URP_MakeParameters()
  URP_ModifyRoute()
end
on change
  rExternalCone = URP_IsExternalCone(PipelineType)
  URP_ChangeParametersEx(WP1, WP1, WP2, WP2, Dn, s, Passage)
end' WHERE id = 0x568D865CF0A2F1FF;

-- Gear parts: a spur and a bevel wheel whose edit opens the gear part dialog on their values
-- (the first items in the dialog's order, then value-name pairs of further parameters). After
-- the dialog the part takes what it asked: the gear part "Remove gearing" named is unlinked
-- and the side OK linked it with becomes its pinion flag. Their behaviour "gear" holds a value
-- set from the property grid to the range the dialog takes.
INSERT INTO elements (id, position, name, text2, text3, script, picture) VALUES
    (0x42B1800000000100, 4, 'Spur gear', 'GOST 13755-81', 'Cylindrical gear wheel',
'text strTheName SpurGear
text strTheType Gear
event gear
number m 2
number b 20
number z 20
number beta 0
number alpha 20
number x2 0
number z2 40
number rPinion 1
number x 0
text strX Displacement coefficient
on edit
  TRMSpurGearDlg(m, b, z, beta, alpha, x2, z2, rPinion, x, strX)
  TRMGearPartRequests(rPinion)
end', trm_picture(32, 32, 0x6699CC)),
    (0x42B1800000000200, 5, 'Bevel gear', 'GOST 19325-73', 'Bevel gear wheel',
'text strTheName BevelGear
text strTheType Gear
event gear
number rForm 1
number sigma 90
number beta 0
number m 3
number z 20
number b 20
number x 0
number z2 40
number x2 0
number rHeadAngle 1
number dCutter 0
number rPinion 1
number da 0
text strDa Outer tip diameter
on edit
  TRMBevelGearDlg(rForm, sigma, beta, m, z, b, x, z2, x2, rHeadAngle, dCutter, rPinion, da, strDa)
  TRMGearPartRequests(rPinion)
end', trm_picture(32, 32, 0x9966CC));
