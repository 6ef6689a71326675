# The demo that `./run demo` plays: each step runs trmhost on one example script of data/examples
# and says what it shows; at the end the files it wrote are listed with a word on each.
# Sourced by `run`, which sets $top and builds build/release first.

demo_dir() { echo "$top/build/demo"; }

# Every session of the demo checks, after each command, what the document's objects must be
# (trmhost --check): a broken invariant fails the demo as a failed command does. The scripts
# listed here play without the check: their sessions meet faults of the plug-ins that are known
# and not mended yet, each named with the invariant the check finds broken.
demo_unchecked=()

# check_option NAME: --check, unless NAME (a script or a typed session) is listed above.
check_option() {
    local name=$1 each
    for each in "${demo_unchecked[@]}"; do
        [ "$each" = "$name" ] && return 0
    done
    echo --check
}

# demo_step HOST DOC SCRIPT "what it shows" [trmhost options...]
# Plays data/examples/SCRIPT on the document build/demo/DOC; a failing script ends the demo.
demo_step() {
    local host=$1 doc=$2 script=$3 what=$4
    shift 4
    echo "== $script: $what"
    if ! "$top/build/release/bin/trmhost" --host "$host" --doc "$(demo_dir)/$doc" $(check_option "$script") \
            --script "$top/data/examples/$script" "$@"; then
        echo "demo: data/examples/$script failed (its line and reason are above)" >&2
        exit 1
    fi
}

# demo_refused HOST DOC SCRIPT "what it shows" [trmhost options...]
# Plays data/examples/SCRIPT on build/demo/DOC, a script one of whose lines is refused on purpose:
# trmhost must end with 1, naming the line, and leave the document's file as it was.
demo_refused() {
    local host=$1 doc=$2 script=$3 what=$4 status=0 before
    shift 4
    echo "== $script (refused on purpose): $what"
    before=$(cksum < "$(demo_dir)/$doc")
    "$top/build/release/bin/trmhost" --host "$host" --doc "$(demo_dir)/$doc" $(check_option "$script") \
        --script "$top/data/examples/$script" "$@" || status=$?
    if [ "$status" -ne 1 ] || [ "$(cksum < "$(demo_dir)/$doc")" != "$before" ]; then
        echo "demo: data/examples/$script ended with $status, or its document was saved" >&2
        exit 1
    fi
}

# demo_typed HOST DOC TYPED "what it shows" [trmhost options...]
# Plays data/examples/TYPED as a person's input at the terminal (no --script): a failed command
# is reported and the session goes on, so trmhost ends with 1 then; the document must be saved.
demo_typed() {
    local host=$1 doc=$2 typed=$3 what=$4
    shift 4
    echo "== $typed (typed at the terminal): $what"
    local status=0
    TRM_SETTINGS_DIR="$(demo_dir)/typed-settings" "$top/build/release/bin/trmhost" --host "$host" \
        --doc "$(demo_dir)/$doc" $(check_option "$typed") "$@" < "$top/data/examples/$typed" > /dev/null || status=$?
    rm -rf "$(demo_dir)/typed-settings"
    if [ "$status" -gt 1 ] || [ ! -f "$(demo_dir)/$doc" ]; then
        echo "demo: data/examples/$typed typed at the terminal ended with $status and no document" >&2
        exit 1
    fi
}

# demo_workbook_zone WORKBOOK ZONE "whose record"
# Reads the workbook back with openpyxl: of the zones a sheet under a leader can give it, its
# record says ZONE alone; else the demo ends.
demo_workbook_zone() {
    /usr/bin/python3 -c 'import openpyxl, sys
zones = sorted({str(cell.value) for sheet in openpyxl.load_workbook(sys.argv[1]) for row in sheet.iter_rows()
                for cell in row if str(cell.value) in ("D4", "B4", "B8", "D8", "G11")})
print("   the record of %s in the workbook: zone %s" % (sys.argv[3], ", ".join(zones)))
sys.exit(zones != [sys.argv[2]])' "$1" "$2" "$3" ||
        { echo "demo: the workbook of $3 does not say $2" >&2; exit 1; }
}

# demo_held DOC SCRIPT COMMAND "what it shows"
# A first trmhost session opens build/demo/DOC at its terminal (a new document when there is no
# such file); once it holds the file, the example plays on the same document in a second session
# (demo_step), then the first session is typed COMMAND and ends, saving it.
demo_held() {
    local doc=$1 script=$2 command=$3 what=$4 file terminal first held
    file="$(demo_dir)/$doc"
    terminal="$(demo_dir)/.terminal"
    rm -f "$terminal"
    mkfifo "$terminal"
    # A new document's file is held through the partial file its save will write.
    held="$file"
    [ -e "$file" ] || held="$file.partial"
    "$top/build/release/bin/trmhost" --host inventor --doc "$file" $(check_option "$script") <"$terminal" >/dev/null &
    first=$!
    exec 9>"$terminal"
    # The first session holds the file by an advisory lock, which /proc/locks lists by its inode.
    local tries=0
    until [ -e "$held" ] && grep -q "FLOCK.*:$(stat -c %i "$held") " /proc/locks; do
        tries=$((tries + 1))
        if [ "$tries" -gt 300 ] || ! kill -0 "$first" 2>/dev/null; then
            echo "demo: the first session on $doc did not start" >&2
            exit 1
        fi
        sleep 0.1
    done
    demo_step inventor "$doc" "$script" "$what"
    echo "$command" >&9
    exec 9>&-
    rm -f "$terminal"
    if ! wait "$first"; then
        echo "demo: the first session on $doc failed" >&2
        exit 1
    fi
}

# demo_meanwhile DOC SCRIPT PICTURE OTHERDOC OTHERSCRIPT SETTINGS "what it shows"
# data/examples/SCRIPT is typed at the terminal of a first DWG-type session on the settings
# folder SETTINGS up to its line that writes PICTURE; once that picture is there, OTHERSCRIPT
# plays in a second session on the same folder (demo_step), then the rest of SCRIPT is typed and
# the first session must end well, saving DOC.
demo_meanwhile() {
    local doc=$1 script=$2 picture=$3 otherdoc=$4 other=$5 settings=$6 what=$7 terminal first mark
    local file="$top/data/examples/$script" status=0
    terminal="$(demo_dir)/.terminal"
    mark=$(grep -n -F "picture \"$picture\"" "$file" | head -1 | cut -d: -f1)
    rm -f "$terminal" "$top/$picture"
    mkfifo "$terminal"
    echo "== $script (typed at the terminal), $other played meanwhile: $what"
    TRM_SETTINGS_DIR="$settings" "$top/build/release/bin/trmhost" --host dwg --doc "$(demo_dir)/$doc" \
        $(check_option "$script") <"$terminal" >/dev/null &
    first=$!
    exec 9>"$terminal"
    head -n "$mark" "$file" >&9
    wait_for_picture "$top/$picture" "$first" "$script"
    demo_step dwg "$otherdoc" "$other" "$what (the other session)" --settings "$settings"
    tail -n "+$((mark + 1))" "$file" >&9
    exec 9>&-
    rm -f "$terminal"
    wait "$first" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "demo: data/examples/$script typed at the terminal ended with $status" >&2
        exit 1
    fi
}

# demo_changed DOC TYPED PICTURE "what it shows"
# data/examples/TYPED is typed at the terminal of an Inventor-type session on build/demo/DOC up to
# its line that writes PICTURE; then another program (this script) writes notes into DOC, the
# rest is typed, and the session must end well, keeping those notes in DOC.changed.
demo_changed() {
    local doc=$1 typed=$2 picture=$3 what=$4 terminal first mark status=0
    local file="$top/data/examples/$typed"
    terminal="$(demo_dir)/.terminal"
    mark=$(grep -n -F "$picture" "$file" | head -1 | cut -d: -f1)
    rm -f "$terminal" "$top/$picture" "$(demo_dir)/$doc.changed"
    mkfifo "$terminal"
    echo "== $typed (typed at the terminal), its document written meanwhile by another program: $what"
    TRM_SETTINGS_DIR="$(demo_dir)/typed-settings" "$top/build/release/bin/trmhost" --host inventor \
        --doc "$(demo_dir)/$doc" $(check_option "$typed") <"$terminal" >/dev/null &
    first=$!
    exec 9>"$terminal"
    head -n "$mark" "$file" >&9
    wait_for_picture "$top/$picture" "$first" "$typed"
    printf 'Notes another program wrote here.\n' >"$(demo_dir)/$doc"
    tail -n "+$((mark + 1))" "$file" >&9
    exec 9>&-
    rm -f "$terminal"
    wait "$first" || status=$?
    rm -rf "$(demo_dir)/typed-settings"
    if [ "$status" -ne 0 ] || ! grep -q "^Notes another program" "$(demo_dir)/$doc.changed"; then
        echo "demo: data/examples/$typed ended with $status, or the other program's notes were not kept" >&2
        exit 1
    fi
}

# demo_together DOC1 SCRIPT1 DOC2 SCRIPT2 SETTINGS "what they show"
# Two DWG-type sessions started at once on one settings folder; the demo ends when either fails.
# The steels of the folder's database are counted after.
demo_together() {
    local doc1=$1 script1=$2 doc2=$3 script2=$4 settings=$5 what=$6 first
    demo_step dwg "$doc1" "$script1" "$what (first session)" --settings "$settings" &
    first=$!
    demo_step dwg "$doc2" "$script2" "$what (second session)" --settings "$settings"
    wait "$first" || exit 1
    echo "   steels the sessions added in ${settings#"$top"/}/platform.db: $(python3 -c "import sqlite3,sys
print(sqlite3.connect(sys.argv[1]).execute(\"select count(*) from dbcells where value like 'Steel of session %'\").fetchone()[0])" \
        "$settings/platform.db")"
}

# hold_database FILE: another program (python3's sqlite3 module) takes SQLite's exclusive lock on
# the database FILE and keeps it until release_database; the lock is held when this returns.
hold_database() {
    local database=$1 tries=0
    database_held="$(demo_dir)/.database-held"
    rm -f "$database_held"
    python3 -c "import os, sqlite3, sys, time
connection = sqlite3.connect(sys.argv[1], isolation_level=None)
connection.execute('BEGIN EXCLUSIVE')
open(sys.argv[2], 'w').close()
while os.path.exists(sys.argv[2]):
    time.sleep(0.05)
connection.execute('ROLLBACK')" "$database" "$database_held" &
    database_holder=$!
    until [ -e "$database_held" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ] || ! kill -0 "$database_holder" 2>/dev/null; then
            echo "demo: python3 could not lock $database" >&2
            exit 1
        fi
        sleep 0.05
    done
}

release_database() {
    rm -f "$database_held"
    wait "$database_holder"
}

# demo_database_held SETTINGS SCRIPT TYPED FROM TO "what it shows"
# Another program holds the lock on SETTINGS/platform.db while data/examples/SCRIPT plays from its
# start to its end (demo_step). Then data/examples/TYPED is typed at the terminal of a DWG-type
# session on the same folder: up to its line that writes the picture FROM, then, the lock taken,
# up to its line that writes TO, then, the lock let go, the rest; the session must end well.
demo_database_held() {
    local settings=$1 script=$2 typed=$3 from=$4 to=$5 what=$6 terminal first status=0
    local file="$top/data/examples/$typed" start=1 line picture
    hold_database "$settings/platform.db"
    demo_step dwg dbbusy.trmdoc "$script" "$what (held from before the start)" --settings "$settings"
    release_database
    terminal="$(demo_dir)/.terminal"
    rm -f "$terminal" "$top/$from" "$top/$to"
    mkfifo "$terminal"
    echo "== $typed (typed at the terminal), the database locked in its middle: $what (locked during the session)"
    TRM_SETTINGS_DIR="$settings" "$top/build/release/bin/trmhost" --host dwg --doc "$(demo_dir)/dbbusytyped.trmdoc" \
        $(check_option "$typed") <"$terminal" >/dev/null &
    first=$!
    exec 9>"$terminal"
    for picture in "$from" "$to"; do
        line=$(grep -n -F "\"$picture\"" "$file" | head -1 | cut -d: -f1)
        sed -n "${start},${line}p" "$file" >&9
        start=$((line + 1))
        wait_for_picture "$top/$picture" "$first" "$typed"
        if [ "$picture" = "$from" ]; then hold_database "$settings/platform.db"; else release_database; fi
    done
    tail -n "+$start" "$file" >&9
    exec 9>&-
    rm -f "$terminal"
    wait "$first" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "demo: data/examples/$typed typed at the terminal ended with $status" >&2
        exit 1
    fi
}

# wait_for_picture FILE PID TYPED: until the session PID typing data/examples/TYPED wrote FILE.
wait_for_picture() {
    local picture=$1 session=$2 typed=$3 tries=0
    until [ -s "$picture" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 600 ] || ! kill -0 "$session" 2>/dev/null; then
            echo "demo: the session of $typed did not write ${picture#"$top"/}" >&2
            rm -f "$(demo_dir)/.database-held"
            exit 1
        fi
        sleep 0.1
    done
}

# A word on one output file: what it is, and what can be read off it cheaply.
describe_output() {
    local file=$1 name
    name=$(basename "$file")
    local what
    case "$name" in
        route.trmdoc) what="the route document: a route built and fitted in the wizard" ;;
        fitplace.trmdoc) what="a route whose corner angle was turned round, and a weld-joint route" ;;
        longpaths.trmdoc) what="a weld-joint route whose bend is longer than a pipe may be" ;;
        longbend.trmdoc) what="a weld-joint route divided around its bend into tubes of at most 1000" ;;
        longedit.trmdoc) what="that route, its last tube made 2500 long by a length edit and reported too long" ;;
        longrun.trmdoc) what="a weld-joint line divided into 150 tubes, its last piece made 2500 long and divided again" ;;
        longrunwrap.trmdoc) what="a weld-joint line divided into 1201 tubes from one end, its last piece edited and built again, then undone" ;;
        longruncorner.trmdoc) what="two weld-joint lines at a corner divided into 1202 tubes in one go, a piece edited and built again, then undone" ;;
        weldelbows.trmdoc) what="weld-joint routes with elbows at their corners, one elbow refused and named where two would leave a sliver of a tube" ;;
        weldedit.trmdoc) what="that document after its middle line was edited twice and the second edit undone: tubes from port to port" ;;
        weldpartmove.trmdoc) what="that document again: the tube and the elbow moved by hand were refused and kept their places" ;;
        weldparts.trmdoc) what="that document after the host erased a tube and an elbow of its route, opened again and built anew" ;;
        weldelbowsback.trmdoc) what="the weld-joint routes whose refused and given-way elbows came back at the next build" ;;
        weldoverrun.trmdoc) what="the weld-joint route's middle line made 150: the second elbow named with how much its leg is short" ;;
        weldoverrun_ru.trmdoc) what="the same in a Russian session" ;;
        weldcorner.trmdoc) what="that document after the host erased an elbow, its corner was edited and the route built anew: tubes from port to port" ;;
        weldcornershort.trmdoc) what="that document after the host erased an elbow and the middle line was made too short for the other: each line in one tube" ;;
        weldtubecopy.trmdoc) what="that document after a tube was copied twice and the route built anew, the build undone: both copies stay" ;;
        typedbehind.trmdoc) what="a route of one line, after a line typed behind its start and OK on no line were refused" ;;
        bends.trmdoc) what="a route with an assembled welded bend, a joint of tubes and a flange joint" ;;
        bendsreopen.trmdoc) what="the bends' route opened again: its bend edited, then erased, an elbow in its place" ;;
        bendsshortcorner.trmdoc) what="the same route, its corner brought too near for the elbow: no elbow, and no tube on a route never built" ;;
        bendsbuilt.trmdoc) what="the same route built, then its corner brought too near for the elbow: the tubes end on the joint left at its point" ;;
        bendsmove.trmdoc) what="the bends' route opened again, its corner moved, its fittings erased and its tubes laid anew" ;;
        bendsbuiltdn.trmdoc) what="the built bends' route given Dn 57 in the property list: the tubes end on the ports of the parts of the new size" ;;
        bendsmovetwice.trmdoc) what="the bends' route opened again, its corner moved twice, the bend that stayed named once" ;;
        bendsmovedshort.trmdoc) what="the bends' route moved twice and built, its corner brought near the joint and built again: 50 point to point" ;;
        bendsmovedbuild.trmdoc) what="the bends' route whose corner was moved twice, built: its tubes end on the points of the fittings left behind" ;;
        bendsmovedstrap.trmdoc) what="the bends' route moved twice and built, its butt strap left at a wrong place then erased by a DWG-type host: the tubes still meet their places; built anew, the joint laid again" ;;
        bendsdwg.trmdoc) what="the bends' route opened on the DWG-type host: the bend and all its parts kept" ;;
        bendspick.trmdoc) what="the bends' route opened again, its bend picked by its sub-assembly and by a section's occurrence, then erased" ;;
        bendshosterase.trmdoc) what="the bends' route after the host erased the bend's sub-assembly: no section left, an elbow at the corner" ;;
        bendssection.trmdoc) what="the bends' route after the host erased one section of the bend: the bend taken out whole, an elbow at the corner" ;;
        routeedit.trmdoc) what="the route document edited again: its end moved, a new size, fittings rebuilt" ;;
        routecancel.trmdoc) what="the route document after two cancelled wizard runs: as route.trms left it" ;;
        partlinknear.trmdoc) what="an angle and a route started near its port: the start snapped onto the port and tied to it, the nipple and sleeve nut at the angle" ;;
        backwards.trmdoc) what="a route whose first line, picked behind its start, was refused in words; the pick ahead taken" ;;
        backwards_ru.trmdoc) what="the same route drawn in a Russian session, its refusal's lengths written with a decimal comma" ;;
        partlinkmoved.trmdoc) what="an angle moved away from the route tied to it, the route updated: the link dropped with its nipple and sleeve nut" ;;
        partlinkupdate.trmdoc) what="the angle a route was tied to erased, then the host's update: the link dropped with its nipple and sleeve nut" ;;
        partlinkerased.trmdoc) what="the angle a route was tied to erased, the route opened again: the link dropped with its nipple and sleeve nut" ;;
        routepartlink.trmdoc) what="an angle and a route started at its port, opened again: the link kept, the nipple and sleeve nut at the angle" ;;
        routejoinedpipe.trmdoc) what="a pipe joined to the angle a route placed, refitted to its port after the route's edit moved the angle" ;;
        routejoinedpipeleft.trmdoc) what="that document after the angle gave way to a short line: the pipe kept, free at its end and named" ;;
        routevalues.trmdoc) what="a route whose corner kept the bend radius typed before the texts no bend can have" ;;
        routeupdate.trmdoc) what="a route whose corner was moved after its bend, elbow and tubes were built" ;;
        routeretyped.trmdoc) what="a route whose corner was moved by three lengths typed one after another, each committed" ;;
        routereadonly.trmdoc) what="the read-only copy of the route document, as it was" ;;
        routesecondname.trmdoc) what="the route document saved by a second name of its file, which its first name holds too" ;;
        routeheld.trmdoc) what="the route document two sessions opened: the first one's erase of the tube kept" ;;
        sharedsteel_a.trmdoc|sharedsteel_b.trmdoc) what="a new document of one of the two sessions that added steels together" ;;
        dbreadonly.trmdoc) what="a new document of the session on a read-only database" ;;
        templatekept.trmdoc) what="a new document of the session that stored two templates in a settings folder of its own" ;;
        templatereadonly.trmdoc) what="a new document of the session whose templates the read-only database kept" ;;
        settingsfile.trmdoc) what="a new document of the session whose settings folder is a file" ;;
        routedamaged.trmdoc) what="the route document with one damaged byte, saved back whole" ;;
        routeunread.trmdoc) what="the route document with one damaged byte after its unread route was refused to erase, copy and move" ;;
        routerepaired.trmdoc) what="the read-only route document its reader repairs, as it was" ;;
        newheld.trmdoc) what="the new document two sessions made at once: the first one's" ;;
        dbrefused.trmdoc) what="a new document of the session on a database refused at the start" ;;
        dbbusy.trmdoc) what="a new document of the session on a database another program held locked from its start" ;;
        dbbusytyped.trmdoc) what="a new document of the session during which another program locked the database" ;;
        routepartial.trmdoc) what="the route document saved past a file another program left where the save writes first" ;;
        routepartial.trmdoc.partial.kept) what="that file, kept under a name of its own" ;;
        routechanged.trmdoc) what="the route document written by another program during the session, its tube erased by the session" ;;
        routechanged.trmdoc.changed) what="what the other program wrote, kept under a name of its own" ;;
        newpipe.trmdoc) what="a new document saved past a pipe another program left where the save writes first" ;;
        newpipe.trmdoc.partial.kept) what="that pipe, kept under a name of its own" ;;
        routesteps.trmdoc) what="a route of 30 lines drawn point by point on the routing page and committed" ;;
        routestepsredo.trmdoc) what="a route drawn point by point on from a step undone and redone, walked back and forth and committed" ;;
        routeundo.trmdoc) what="the route document after an edit undone by the host: as route.trms left it" ;;
        routereopen.trmdoc) what="the route committed from its routing page, opened again and its rising line made longer three times: its tube along it" ;;
        routebend.trmdoc) what="a route whose rising bend was made larger, its tube built again along it" ;;
        routeerase.trmdoc) what="a route whose first line was erased, its tube gone with it" ;;
        routeerasecancel.trmdoc) what="the route document after an erase given up: as route.trms left it" ;;
        routeeraseundo.trmdoc) what="the route document after an erase undone by the host: as route.trms left it" ;;
        routeangle.trmdoc) what="a route whose corner angle was typed in the value panel" ;;
        routeanglebranch.trmdoc) what="a route whose corner's branch was turned by an angle typed below 0" ;;
        routerefused.trmdoc) what="a route that kept its angle and length when values it cannot take were typed in the value panel" ;;
        bendradius.trmdoc) what="a route whose second bend took the largest radius its corner holds, typed in the value panel" ;;
        routemodes.trmdoc) what="a route run on along a target's axis, its first line locked, unlocked and erased" ;;
        routelockundo.trmdoc) what="a route whose first line was locked, the lock undone and redone twice, committed locked" ;;
        routerelockundo.trmdoc) what="a route opened again, its first line locked, the lock undone, redone and undone, committed unlocked" ;;
        pipe3d.trmdoc) what="a pipe created and edited in the 3D pipe dialogs" ;;
        pipe3descape.trmdoc) what="two angles alone: the pipe drawn between them was given up with Escape" ;;
        pipeaxis.trmdoc) what="two 3D pipes, the second extended onto the first one's axis" ;;
        pipechains.trmdoc) what="two 2D pipes joined to ports off the drawing's plane by their end chains" ;;
        pipechainsmove.trmdoc) what="the raised-port pipes' document as it was: the free copy's moves off the drawing's plane were refused" ;;
        pipechainsangle.trmdoc) what="the raised-port pipes' document with both angles moved: each pipe's end chain refitted, every bend whole" ;;
        pipeucs.trmdoc) what="a 3D pipe drawn along a working frame taken from a face and a line" ;;
        insnode3d.trmdoc) what="a 3D pipe cut by a node into two pipes joined to it" ;;
        pipelinks.trmdoc) what="a pipe that followed the angle it is joined to, and an internal-cone pipe" ;;
        pipetyped.trmdoc) what="a 2D pipe drawn from typed values, some refused, and a double click given up" ;;
        pipetyped3d.trmdoc) what="a 3D pipe drawn after a length that is no number was refused" ;;
        typedlimits3d.trmdoc) what="the 3D pipes' document: refused path list cells kept, a new pipe turned by 1e20 degrees (280)" ;;
        typedlimitsdwg.trmdoc) what="a 2D pipe turned by 1e16 degrees (280) after values no pipe has were refused in words" ;;
        pipeshape.trmdoc) what="a 2D pipe finished with Enter and dragged by a grip (undone), and a pipe that followed its angle" ;;
        pipeshape3d.trmdoc) what="a 3D pipe of three points whose bending data was exported from the create dialog" ;;
        pipejoined.trmdoc) what="two 2D pipes, one joined to an angle, opened again: drawn as their paths after each move, drag and radius undone" ;;
        pipejoinedmove.trmdoc) what="the 2D pipes' document as it was: the joined pipe's move alone was refused, its end kept to the angle's port" ;;
        pipejoinedrefit.trmdoc) what="the 2D pipes' document after the angle's two moves, each followed as the pipe command draws, undone" ;;
        pipejoinedrefitshort.trmdoc) what="the 2D pipes' document as it was: the angle's move that would leave a straight shorter than the least was refused" ;;
        pipejoinedloop.trmdoc) what="the 2D pipes' document as it was: the angle's move that would leave no room for the joined pipe's last bend was refused" ;;
        pipefittedmove.trmdoc) what="the 2D pipes' document as it was: the move of the nipple alone was refused, it keeps to the pipe's end" ;;
        pipekits.trmdoc) what="an internal-cone pipe joined to an angle through its kit of nipple, ring and sleeve nut" ;;
        pipekitsmove.trmdoc) what="the internal-cone pipe's document as it was: the moves of the ring and of the pipe alone were refused" ;;
        pipekitsnippleerased.trmdoc) what="the internal-cone pipe's document after its nipple was erased: the pipe joined to the angle's port, its ring and nut on that port" ;;
        pipefittederased.trmdoc) what="the 2D pipes' document after the external-cone nipple was erased: the pipe joined to the angle, its nut on the pipe's end" ;;
        pipekitsold.trmdoc) what="the older build's internal-cone document with its kit parts read as their own kinds again, saved mended" ;;
        pipebendbrokencopy.trmdoc) what="the document of the pipe whose first bend is broken, as it was: its copy refused" ;;
        pipekitsfitted.trmdoc) what="the internal-cone pipe's document after the angle's moves took the kit and the pipe's end along, with a free nipple copied" ;;
        pipefitted.trmdoc) what="the 2D pipes' document after the angle's move took the pipe's end, nipple and nut along, with a free nipple and a free pipe copied" ;;
        pipejoined3dback.trmdoc) what="the 3D pipe's document after its end's angle moved away and back, the move back undone" ;;
        pipejoined3dstart.trmdoc) what="the 3D pipe's document after its start followed the angle's two moves, the second undone" ;;
        pipejoined3dmove.trmdoc) what="the 3D pipe's document as it was: the move of the pipe joined at both ends was refused, naming both angles" ;;
        pipejoinedcopy.trmdoc) what="the 2D pipes' document with a copy of the joined pipe, free at both ends, left where it was by the angle's move" ;;
        pipemoveddrawn.trmdoc) what="the 2D pipes' document with the free pipe moved, drawn where it lies, and a node cut into it there" ;;
        pipejoined3d.trmdoc) what="a 3D pipe joined to an angle, opened again: it followed the angle's move, which was undone" ;;
        pipebendaxis.trmdoc) what="two 2D pipes whose bending data give the bend radii at their axes, before and after a reopen" ;;
        pipeotherhost_dwg.trmdoc) what="the DWG-type host's pipe document opened on an Inventor-type host, saved as it was read" ;;
        pipejoinedotherhost_dwg.trmdoc) what="the DWG-type host's joined pipe document as it was: its angle's move on an Inventor-type host refused" ;;
        pipegripinventor.trmdoc) what="the 3D pipe's document as it was: a grip's drag on the Inventor-type pipe refused in words" ;;
        pipegripotherhost.trmdoc) what="the DWG-type host's joined pipe document as it was: a grip's drag on an Inventor-type host refused" ;;
        pipeliftotherhost.trmdoc) what="the DWG-type host's joined pipe document as it was: its pipe's lift off the plane on an Inventor-type host refused" ;;
        pipejoinedotherhost_inv.trmdoc) what="the Inventor-type host's joined pipe document as it was: its angle's move on a DWG-type host refused" ;;
        pipeotherhost_inv.trmdoc) what="the Inventor-type host's pipe document opened on a DWG-type host, saved as it was read" ;;
        pipevalues.trmdoc) what="a 2D pipe whose sizes typed in the property grid were refused, then a diameter of 12 taken" ;;
        pipenandiameter.trmdoc) what="the damaged pipe's document, saved as it was read" ;;
        pipelifted.trmdoc) what="the document of the DWG-type pipe saved off the drawing's plane, saved as it was read" ;;
        pipeliftedback.trmdoc) what="the DWG-type pipe saved off the drawing's plane, moved back onto it" ;;
        pipeliftedadvice.trmdoc) what="the DWG-type pipe saved off the drawing's plane, left as it was when a move along Z that kept it off was refused" ;;
        pipeliftedcopy.trmdoc) what="the DWG-type pipe saved off the drawing's plane, left as it was when its copy was refused" ;;
        pipeliftedinplane.trmdoc) what="the DWG-type pipe saved off the drawing's plane, left as it was when its move within the plane was refused" ;;
        pipebendbroken.trmdoc) what="the document of the pipe whose first bend is broken, saved as it was read" ;;
        insnodebend.trmdoc) what="the 2D pipes' document as it was: a node asked for on a pipe's bend was refused in words" ;;
        insnodeoutline.trmdoc) what="the 2D pipes' document as it was: a node asked for off a pipe's axis was refused in words" ;;
        insnodeinventor.trmdoc) what="the 2D pipes' document with a node cut into pipe 5 on the Inventor-type host, both pipes drawn as their paths" ;;
        insnodemove.trmdoc) what="a straight pipe cut by a node moved along its axis and, at the terminal, refused across it" ;;
        insnoderefused.trmdoc) what="the node document as insnodemove.trms left it: a second node the pipe could not take was refused" ;;
        insnodedistance.trmdoc) what="a long pipe cut by a node at the very distance picked" ;;
        insnode3djoined.trmdoc) what="the 3D pipe's document with a node cut into it, the second pipe joined at both ends" ;;
        insnodebent.trmdoc) what="the 2D pipes' document with a node cut into pipe 5, its move undone" ;;
        insnodekit.trmdoc) what="the 2D pipes' document with a node cut into the joined pipe, its nipple and nut on the pipe that holds their end" ;;
        pipezerodiameter.trmdoc) what="the pipe's document whose diameter is 0, saved as it was read" ;;
        pipenanwall.trmdoc) what="the pipe's document whose wall is no number, saved as it was read" ;;
        pipezerodiametermoved.trmdoc) what="the pipe whose diameter was 0, mended to 16 at the terminal and moved" ;;
        piperecorddamaged.trmdoc) what="the document of the pipe whose path record is damaged, saved as it was read" ;;
        style.trmdoc) what="a document whose specification style was edited" ;;
        example.trmdoc) what="the example document: specification, gears, pipes" ;;
        positions.trmdoc) what="the route document with position leaders placed" ;;
        links.trmdoc) what="the leaders' document whose record lost its linked drawing" ;;
        lost.trmdoc) what="the leaders' document whose erased part's record was removed" ;;
        titles.trmdoc) what="the example document exported with its title block asked for" ;;
        executions.trmdoc) what="a document whose grouped specification got its executions" ;;
        positionadd.trmdoc) what="the leaders' document with a record added to its first leader" ;;
        positionshared.trmdoc) what="the leaders' document whose first leader gave up the record the second still uses" ;;
        positionroom.trmdoc) what="the leaders' document whose first chain grew onto a balloon nudged off the row" ;;
        sheetsapart.trmdoc) what="the example document whose table sheets stand in the A4 format's column and beside it" ;;
        sheetsescape.trmdoc) what="the example document keeping the two table sheets placed before an Escape" ;;
        leaderzero.trmdoc) what="the leaders' document whose last leader's record lost its position number" ;;
        leaderzone.trmdoc) what="a new document whose leader on an A4 sheet gave its record the zone D4" ;;
        groupbbook.trmdoc) what="the example document as a Group type B specification with executions to 14" ;;
        spc_groupb1.xlsx) what="the Group type B workbook, its count columns headed by their executions" ;;
        leadervalues.trmdoc) what="the leaders' document whose last leader refused values it cannot be drawn with" ;;
        sheetsize.trmdoc) what="an A3 sheet that refused sizes no sheet has, in English and in Russian, then took A2" ;;
        routevalues.trmdoc) what="the route document after values and names typed wrong at the terminal: as route.trms left it" ;;
        titles.dbf) what="the specification exported to DBF with its title rows" ;;
        typed.trmdoc) what="a new document of two parts placed at the terminal around mistyped commands" ;;
        mistakes.trmdoc) what="a new document whose options were typed wrong at the terminal, then right, and a part placed" ;;
        refusedline.trmdoc) what="a copy of that document, as it was: the script whose value was refused saved nothing" ;;
        routerepairedlooked.trmdoc) what="a writable copy of the route document its reader repairs, looked at: its bytes as shipped" ;;
        routerepairedchanged.trmdoc) what="another copy given a designation, saved with the objects its reader repaired as read" ;;
        exportkept.trmdoc) what="the example document whose failed table export left the earlier sheets" ;;
        dbf_ru.trmdoc) what="the example document exported to DBF in a Russian session" ;;
        specification_ru.dbf) what="the specification exported to DBF in a Russian session" ;;
        table_ru.trmdoc) what="the example document exported to drawing tables in a Russian session" ;;
        specrefused.trmdoc) what="the example document whose Count cell refused values and took 1234567" ;;
        stylebuiltin_ru.trmdoc) what="a new document of the Russian session that could not save a style under a built-in name" ;;
        specuserfields.trmdoc) what="the example document whose user field kept its value through a rename" ;;
        specfieldnew.trmdoc) what="the example document whose Supplier kept its value through a field deleted and another added, and a template" ;;
        specnewer.trmdoc) what="the document whose specification a newer version wrote, refused at every door and kept byte for byte" ;;
        stylefiles_ru.trmdoc) what="a new Wiring document of the Russian session with partitions from a style file" ;;
        stylefiles_ru.ssf) what="the Russian session's style file, its name outside the code page written with \"?\"" ;;
        leaderrefused.trmdoc) what="the leaders' document whose leader refused values and took a large count" ;;
        specmenus.trmdoc) what="the example document whose specification was edited through the editor's menu bar" ;;
        leadermove.trmdoc) what="the leaders' document with a leader moved, a shelf dragged and a leader copied" ;;
        leadermovedwg.trmdoc) what="the same moves and copy on the DWG-type host" ;;
        leadercopynumber.trmdoc) what="the leaders' document whose last leader was copied and renumbered through the copy" ;;
        leadercopynumberdwg.trmdoc) what="the same copy renumbered on the DWG-type host" ;;
        leaderaddundo.trmdoc) what="the leaders' document whose last leader was given a record in its editor, the edit undone" ;;
        linkinv.trmdoc) what="the leaders' document whose position editor was asked to link a file on the Inventor-type host" ;;
        specfiles.trmdoc) what="the example document exported to DBF through a link" ;;
        specfiles-target.dbf) what="the specification exported to DBF through a link to this file" ;;
        specfiles-link.dbf) what="the link the DBF export wrote through, still a link" ;;
        specfiles-kept.ssf) what="the read-only style file a save was refused onto, as it was" ;;
        specfiles-pipe.ssf) what="the named pipe a style save was refused onto at once" ;;
        templatelost.trmdoc) what="a new document whose specification took the default style for a template that is gone" ;;
        pdm.trmdoc) what="the example document with its designation, exported to Kordapex and the document tree" ;;
        pdmsimport.trmdoc) what="the routes imported from the PDMS file" ;;
        routetubeotherhost.trmdoc) what="those routes after a tube's edit opened its route on the Inventor-type host: the tube as it was" ;;
        pdmsvalues.trmdoc) what="the one route of the PDMS file whose other branches hold values no pipe can have" ;;
        pdms-pipe.xml) what="the named pipe a PDMS import was refused from at once" ;;
        longnear.trmdoc) what="a route divided at 250 with its joint just short of the bend" ;;
        longbends.trmdoc) what="a route divided at 250 among two bends, no joint at a bend's end" ;;
        longlead.trmdoc) what="a route divided at 150 ahead of a bend, no piece shorter than the least straight" ;;
        longshort.trmdoc) what="a route divided at 163 around a bend after a short line, every tube at least the least straight of 69" ;;
        fitvalues.trmdoc) what="a route with a flared joint and a bend whose refused values were kept" ;;
        shortend.trmdoc) what="straight runs divided at 1000: the last two tubes share what is left, or, with a least straight of 600, three even tubes" ;;
        jointdiameter.trmdoc) what="a route of 57 tubes whose joint kept its butt strap through the change of size" ;;
        flangediameter.trmdoc) what="a route with a flange joint given 57 in the property list, then 32 on its settings page: its flanges of 32" ;;
        jointgap.trmdoc) what="a run divided at 1000 whose flared joint's gap of 2000 no division's legs hold: the joints named, the tubes end there" ;;
        longradius.trmdoc) what="a route divided at 250 around a bend of radius 100 after a line of 100" ;;
        elbowbend.trmdoc) what="a route whose elbow beside a bend was not placed, every run with its tube" ;;
        pdmsparts.trmdoc) what="the routes of the PDMS branches of mixed sizes and beginning with a bend; the incomplete ones refused" ;;
        pdmsparts_ru.trmdoc) what="the same PDMS routes imported in a Russian session" ;;
        pdmsnumbers_ru.trmdoc) what="PDMS routes of fractional sizes, imported and undone in a Russian session" ;;
        pdmsplant.trmdoc) what="the sixty routes of the PDMS plant of one-tube branches" ;;
        pdmsplant_ru.trmdoc) what="the same sixty routes imported on a DWG-type host in a Russian session" ;;
        jointelbow.trmdoc) what="routes with an elbow and a backward flared joint whose gap the elbow's leg could not hold, the gap or the elbow refused and named" ;;
        gearparts.trmdoc) what="gear parts with their analyses and tables" ;;
        gearpicture.trmdoc) what="a spur gear part and a pipe part beside it, pictured once the pipe draws" ;;
        gearinputs.trmdoc) what="gear analyses made with a new steel, recalculated from typed values and with a corrected distance" ;;
        gearsteel.trmdoc) what="a gear analysis made with the steel corrected in the materials list" ;;
        gearsteelwide.trmdoc) what="a gear analysis made with a steel named at length" ;;
        sharedsteel_kept.trmdoc) what="a gear analysis whose steel was chosen in a list another session shortened meanwhile" ;;
        sharedsteel_delete.trmdoc) what="a document whose session corrected a steel, deleted another and gave up its analysis" ;;
        sharedsets_a.trmdoc) what="a spur analysis whose results saved a parameter set after another session saved one" ;;
        sharedsets_b.trmdoc) what="a bevel analysis whose results saved a parameter set while another session's were open" ;;
        gearname_ru.trmdoc) what="a gear analysis started by its name typed in small letters in a Russian session" ;;
        geartables.trmdoc) what="a new document on which the gear tables were asked for before their analyses: empty" ;;
        gearlimits.trmdoc) what="a gear analysis and gear parts whose out-of-range numbers were refused" ;;
        gearmesh.trmdoc) what="a gear part whose values typed in the property grid were refused, beside a spur analysis" ;;
        gearmesh_ru.trmdoc) what="the same in a Russian session" ;;
        gearfailedkept.trmdoc) what="a spur design opened again from a gear part, a failed calculation of it not kept" ;;
        gearfailedkept_ru.trmdoc) what="the same in a Russian session" ;;
        gearpartstored.trmdoc) what="a gear part stored with 0 teeth, mended to 20 at the terminal" ;;
        gearpartstored_ru.trmdoc) what="the same mended in a Russian session" ;;
        gearpartstoredcopy.trmdoc) what="a gear part stored with 0 teeth and its copy, erased and brought back, both mended to 20" ;;
        gearpartstoredcopy_ru.trmdoc) what="the same in a Russian session on the Inventor-type host" ;;
        gearpairs.trmdoc) what="a spur design of equal wheels and its check, a checked pair and a straight bevel pair edited until they mesh" ;;
        gearpairs_ru.trmdoc) what="the same in a Russian session on the Inventor-type host" ;;
        gearformgrid.trmdoc) what="a bevel gear part whose form II was refused on straight teeth and taken at 35 degrees" ;;
        gearformstored.trmdoc) what="a bevel gear part stored with the form code 3, replaced by form I when asked, undone" ;;
        gearformstored_ru.trmdoc) what="the same replaced by form III chosen in a Russian session" ;;
        gearside.trmdoc) what="a spur and a bevel gear part on the gear side, their dialogs OK'd untouched" ;;
        gearformcode.trmdoc) what="a bevel gear part whose form code 3 was refused at every angle, form II taken at 35 degrees" ;;
        gearpartdesign.trmdoc) what="a spur design and a spur gear part holding its pinion's pair whole, checked in a Russian session" ;;
        gearspiral.trmdoc) what="a spiral bevel pair whose gear cut into the pinion's roots, refused and taken once shifted the other way" ;;
        gearspiral_ru.trmdoc) what="the same in a Russian session on the Inventor-type host" ;;
        gearadvice.trmdoc) what="a spur design and a spur check, each refused with advice on what its dialog has" ;;
        gearadvice_ru.trmdoc) what="the same in a Russian session on the Inventor-type host" ;;
        gearcutterhead.trmdoc) what="a spiral bevel pair whose cutter head of 40 mm was refused naming the least it takes, 60,7 mm, and taken at that" ;;
        gearcutterheadgrid.trmdoc) what="a bevel gear part whose cutter head of 38 mm was refused in the grid naming the least, 39,7 mm, and taken at that" ;;
        gearcutterhead_ru.trmdoc) what="the same in a Russian session on the Inventor-type host" ;;
        gearcutterheadrange.trmdoc) what="three spiral bevel pairs whose cutter heads outside the range each takes were refused naming the range, and taken at its ends" ;;
        gearcutterheadrange_ru.trmdoc) what="the same in a Russian session on the Inventor-type host" ;;
        gearcutterheadruns.trmdoc) what="spiral bevel pairs whose heads between two runs, or any head, were refused naming every run the pair takes, or none" ;;
        gearcutterheadruns_ru.trmdoc) what="the same in a Russian session on the Inventor-type host" ;;
        gearcutterheadnarrow.trmdoc) what="a spiral bevel pair taking heads of 9,9 mm only, whose head of 20 mm was refused naming that window, and taken at 9,9 mm" ;;
        gearcutterheadnarrow_ru.trmdoc) what="the same in a Russian session on the Inventor-type host" ;;
        gearpartoutofstep.trmdoc) what="a bevel gear part whose analysis the wizard changed from the part's cancelled dialog: told which of its values that analysis no longer takes, kept, and opened again in a Russian session, where its dialog's OK takes the analysis's head" ;;
        gearshiftgrid.trmdoc) what="a bevel gear part whose shifts typed in the grid were refused naming the heads they need, and taken under a head of 47,4 mm" ;;
        gearpairgrid.trmdoc) what="a bevel gear part whose shifts and ring typed in the grid left a pair no head cuts, refused in the geometry analysis's words" ;;
        gearanalysiserased.trmdoc) what="a bevel gear part whose two-side analysis was erased, told which head it no longer takes, taking 70 mm" ;;
        gearpartclearance.trmdoc) what="a circular bevel part of no analysis taking a head of 2000 mm, as the geometry analysis of its inputs does" ;;
        gearcutterheadlinked.trmdoc) what="a bevel part linked to a two-side geometry analysis taking the heads that analysis takes, and a part of no analysis keeping to its own, opened again in a Russian session" ;;
        gearpartlink.trmdoc) what="a slow spur design and a spur gear part taken from it and linked to it, edited through the part in a Russian session" ;;
        gearwidering.trmdoc) what="a straight bevel pair whose outer end interferes on any ring, and one on a ring of 95% of its cone refused naming the width, then taken on 25 mm" ;;
        gearwidering_ru.trmdoc) what="a circular bevel pair on a ring wider than its mean cone distance refused naming the width in Russian, then taken" ;;
        gearcontactadvice.trmdoc) what="a spiral bevel pair of shifts below 0 refused for its contact ratio, advised shifts nearer 0, taken unshifted" ;;
        gearcontactadvice_ru.trmdoc) what="straight stub bevel teeth shifted by -0,5 refused in Russian for a contact ratio of 0,498, taken unshifted" ;;
        gearcontactshifts.trmdoc) what="a spiral stub bevel pair refused for its contact ratio, advised shifts further from 0, taken with the standard contour" ;;
        gearcontactshifts_ru.trmdoc) what="the same in a Russian session on the Inventor-type host" ;;
        gearwideinner.trmdoc) what="straight and circular bevel rings whose inner ends fail refused naming their widths, then taken narrower" ;;
        gearwideinner_ru.trmdoc) what="the same in a Russian session on the Inventor-type host" ;;
        gearcontactaddendum.trmdoc) what="unshifted circular stub teeth refused for their contact ratio, advised a larger addendum coefficient, taken with the standard contour" ;;
        gearcontactaddendum_ru.trmdoc) what="unshifted straight stub teeth advised a larger addendum coefficient in Russian, taken at 0,8" ;;
        gearfractionstored.trmdoc) what="a bevel gear part stored with 5.0000001 teeth, named as held, mended to 20" ;;
        gearfractionstored_ru.trmdoc) what="the same named in a Russian session on the DWG-type host" ;;
        gearfractionspur.trmdoc) what="a spur gear part stored with 5.0000001 teeth, shown as held in the grid, mended to 5" ;;
        gearfractionspur_ru.trmdoc) what="the same in a Russian session on the DWG-type host" ;;
        gearpairstored.trmdoc) what="a bevel gear part stored with shifts of 2, read and mended" ;;
        gearpairstored_ru.trmdoc) what="the same in a Russian session on the Inventor-type host" ;;
        gearpartsoutofstep_ru.trmdoc) what="the same two parts told in a Russian session on the Inventor-type host" ;;
        gearpartsoutofstep.trmdoc) what="two bevel gear parts linked to one analysis the wizard changed from one part's cancelled dialog: both told which of their values that analysis no longer takes, and named again when read in a Russian session" ;;
        gearpartquote.trmdoc) what="a bevel gear part whose refused grid values were quoted as typed, in Russian and on the Inventor-type host" ;;
        setscase_a.trmdoc) what="a spur analysis whose set \"Shared\" replaced another session's \"shared\"" ;;
        setscase_b.trmdoc) what="a spur analysis that saved a set \"shared\" while another session's results were open" ;;
        setsdelete_pre.trmdoc) what="a spur analysis whose results stored the set \"Shared\" two later sessions read" ;;
        setsdelete_a.trmdoc) what="a spur analysis whose session deleted \"Shared\" after another changed it: the other's set kept" ;;
        setsdelete_b.trmdoc) what="a spur analysis that renamed \"Shared\" to \"SHARED\" and added a value while another session's results were open" ;;
        setsrestored_pre.trmdoc) what="a spur analysis whose results stored the set \"Shared\" two later sessions read" ;;
        setsrestored_a.trmdoc) what="a spur analysis whose session added a value to \"Shared\" after another deleted it: the set brought back, said" ;;
        setsrestored_b.trmdoc) what="a spur analysis whose session deleted \"Shared\" while another session's results were open" ;;
        specification.dbf) what="the specification exported to DBF" ;;
        linked) what="the folder of the route document reached through a symbolic link" ;;
        everyone) what="a folder shared as /tmp is, holding another person's route document" ;;
        titles) what="the folder of the workbook exported with the title fields asked for" ;;
        shared) what="the settings folder two sessions added their steels to at once" ;;
        keyed) what="the settings folder of the materials list held open while another session changed its steels" ;;
        readonlydb) what="a settings folder whose database is read-only" ;;
        templatedb) what="the settings folder of a person's two templates, its database made read-only" ;;
        refuseddb) what="a settings folder whose database is cut short" ;;
        asfile) what="the folder of the file named as a settings folder" ;;
        busydb) what="a settings folder whose database another program held locked" ;;
        workbooks) what="the folder of the workbook exports that met a file of their name" ;;
        exportundo) what="the folder of the exports undone after them" ;;
        leaderzonemove) what="the folder of the workbooks of the moved leader's record, zone B1" ;;
        tableuid.trmdoc) what="the example document with a drawing table whose template id is shown whole" ;;
        dbfcodepage.trmdoc) what="the example document whose record was renamed with characters the DBF cannot hold" ;;
        leaderzonemove.trmdoc) what="the leader document whose leader was moved from zone D4 to B1, its record's zone with it" ;;
        leadersheet) what="the folder of the workbooks of the record of the leader whose sheet was changed, zones B8 and G11" ;;
        leadersheet.trmdoc) what="the leader document whose sheet was moved, resized, erased and replaced under the leader, its record's zone G11" ;;
        leadercopyzone) what="the folder of the workbooks of the copied leader's record, zone B1" ;;
        leadercopyzone.trmdoc) what="the leader document whose leader was copied from D4 to B1 and erased, its record's zone B1" ;;
        leaderlift.trmdoc) what="the leader document whose leader was moved by 120,120,5 and stayed in the drawing's plane" ;;
        posalignshort.trmdoc) what="the leaders' document whose balloons were aligned along a line and a rectangle too short for them" ;;
        answers) what="the folder of the exports of the typed answers" ;;
        example_style.ssf) what="the specification style saved as a style file" ;;
        *.trmdoc) what="a document" ;;
        *.png) what="a picture" ;;
        *.xlsx|*.xls) what="a workbook" ;;
        *.txt) what="a text file" ;;
        *) what="a file" ;;
    esac
    if [ -L "$file" ]; then
        [ "$what" = "a file" ] && what="a link"
        what="$what, leading to $(readlink "$file")"
    elif [ -p "$file" ]; then
        [ "$what" = "a file" ] && what="a named pipe"
    elif [ -d "$file" ]; then
        [ "$what" = "a file" ] && what="a folder"
        what="$what, $(find "$file" -type f | wc -l) files"
    else
        describe_size
    fi
    echo "${file#"$top"/}: $what"
}

# Appends to `what` what can be read off the regular file `file` cheaply.
describe_size() {
    case "$name" in
        *.dbf) what="$what, $(dbf_rows "$file") rows" ;;
        *.png) what="$what, $(png_size "$file")" ;;
        *.txt) what="$what, $(wc -l <"$file") lines" ;;
        *) what="$what, $(stat -c %s "$file") bytes" ;;
    esac
}

# The record count of a dBASE file: a 32-bit little-endian number at offset 4 of its header.
dbf_rows() { od -An -tu4 -j4 -N4 "$1" | tr -d ' '; }

# A PNG's width and height: big-endian 32-bit numbers at offsets 16 and 20.
png_size() {
    local w h
    w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
    h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
    echo "${w} x ${h} pixels"
}

list_outputs() {
    local stamp=$1
    echo "== files written to build/demo:"
    # Every name the demo left: files, and the folders, named pipes and links its steps made.
    find "$(demo_dir)" -mindepth 1 -maxdepth 1 -newer "$stamp" ! -name '.demo-start' | sort |
        while read -r file; do describe_output "$file"; done
}

run_demo() {
    local dir
    dir=$(demo_dir)
    cd "$top"
    # Every run starts from an empty folder: no documents, no export that would ask before it is
    # replaced, and no files of temporary names piling up from run to run. trmhost plays each script
    # on an empty settings folder of its own, so values remembered by an earlier run (a bend radius,
    # a wall) cannot change what the scripts type.
    rm -rf "$dir"
    mkdir -p "$dir"
    touch "$dir/.demo-start"
    # Workbooks that Excel automation shows or saves go beside the demo's other outputs.
    export TRM_DOCUMENTS_DIR="$dir"

    # Routes are built on the Inventor-type host: the route session plays there first.
    demo_step inventor route.trmdoc route.trms \
        "a route built through the wizard, fittings and tubes placed (Inventor-type host)"
    # The route is edited on a copy, so that the leaders below are placed on the route as built.
    cp "$dir/route.trmdoc" "$dir/routeedit.trmdoc"
    demo_step inventor routeedit.trmdoc routeedit.trms \
        "the saved route opened again as a double click opens it: a line's length typed, its size changed, its fittings rebuilt"
    # Cancelled wizard runs on another copy: what the document holds is listed before and after.
    cp "$dir/route.trmdoc" "$dir/routecancel.trmdoc"
    demo_step inventor routecancel.trmdoc routecancel.trms \
        "the saved route's kind changed and a new route fitted, each cancelled: the document holds what it held before"
    # A tube's size changed in the host's property grid on another copy: its part's script
    # queues the change, which the route takes when the edit ends.
    cp "$dir/route.trmdoc" "$dir/routetube.trmdoc"
    demo_step inventor routetube.trmdoc routetube.trms \
        "a route tube's size changed through its part: the route follows when the edit ends"
    demo_typed inventor routetube.trmdoc tubevalues.txt \
        "the route tube's length, route, pipeline kind, name and series typed in the property grid: each refused in words, the tube as it was"
    # Values and names typed wrong at the terminal, on another copy of the route.
    cp "$dir/route.trmdoc" "$dir/routevalues.trmdoc"
    demo_typed inventor routevalues.trmdoc typedvalues.txt \
        "a tube's sizes below 0, title-block fields mistyped, grips and an edit named wrong: each refused in words, the session going on"
    # A copy of the route reached through a symbolic link: the save writes the file it leads to.
    mkdir -p "$dir/linked"
    cp "$dir/route.trmdoc" "$dir/linked/route.trmdoc"
    ln -sf linked/route.trmdoc "$dir/routelink.trmdoc"
    demo_step inventor routelink.trmdoc doclink.trms \
        "the route document opened through a symbolic link: its designation typed, its tube erased, and the file the link leads to saved"
    # Another copy with a second name (a hard link): the save writes the one file both names hold.
    cp "$dir/route.trmdoc" "$dir/linked/routetwonames.trmdoc"
    ln -f "$dir/linked/routetwonames.trmdoc" "$dir/routesecondname.trmdoc"
    demo_step inventor routesecondname.trmdoc doclink.trms \
        "the route document opened by a second name of its file: the save writes the one file both names hold"
    # A length edit committed without a new build, then undone by the host, on another copy.
    # The route committed as it was from its routing page, then opened again, on another copy.
    cp "$dir/route.trmdoc" "$dir/routereopen.trmdoc"
    demo_step inventor routereopen.trmdoc routecommit.trms \
        "the saved route committed from its routing page with nothing changed: its next run opens there"
    demo_step inventor routereopen.trmdoc routereopen.trms \
        "the route opened again on its routing page, its sketch lost: each length edit, finished from either step, leaves its tube along the line"
    demo_step inventor routereopen.trmdoc routereopenok.trms \
        "the route opened in a third session and its edit finished with OK on the routing page alone: its tube along the line"
    cp "$dir/route.trmdoc" "$dir/routeundo.trmdoc"
    demo_step inventor routeundo.trmdoc routeundo.trms \
        "a route's line made longer and committed: its tube follows the route; the host's undo takes the edit back, and an undo after a cancelled edit changes nothing"
    # A bend made larger, and the first line erased, each on a copy of its own.
    cp "$dir/route.trmdoc" "$dir/routebend.trmdoc"
    demo_step inventor routebend.trmdoc routebend.trms \
        "a route's bend made larger and committed: its tube is built again along the run"
    cp "$dir/route.trmdoc" "$dir/routeerase.trmdoc"
    demo_step inventor routeerase.trmdoc routeerase.trms \
        "a route's first line, picked as an object of the route, erased: the tube goes with it and the notification list names it with why"
    cp "$dir/route.trmdoc" "$dir/routeerasecancel.trmdoc"
    demo_step inventor routeerasecancel.trmdoc routeerasecancel.trms \
        "the same erase given up after Next: the route and its tube kept, and no line left naming the tube as removed"
    cp "$dir/route.trmdoc" "$dir/routeeraseundo.trmdoc"
    demo_step inventor routeeraseundo.trmdoc routeeraseundo.trms \
        "the same erase committed, then undone by the host: the route and its tube back, and the lines that named the tube as removed gone with the erase"
    # A route drawn point by point: each step draws what it changed, not the whole route again.
    demo_step inventor routesteps.trmdoc routesteps.trms \
        "a staircase route of 30 lines drawn point by point, two steps undone and one redone and the wizard's Back and Next midway, then committed"
    demo_step inventor routestepsredo.trmdoc routestepsredo.trms \
        "a staircase drawn on from a step undone and redone, its last three steps undone and redone, then committed: five lines"
    demo_step inventor routeangle.trmdoc routeangle.trms \
        "a corner angle typed in the value panel opened on the angle: abc and 1e999 refused by name, 1e17 and 420 degrees read as the part beyond whole half turns"
    demo_step inventor routeanglebranch.trmdoc routeanglebranch.trms \
        "an angle below 0 typed for a corner's turning branch: -200 degrees turn it the other way to 20 degrees"
    demo_step inventor routerefused.trmdoc routerefused.trms \
        "values the route cannot take typed in the value panel (1e999 and 0 degrees, a length under the least): each refused by name, and the panel shows the value kept again"
    demo_step inventor routemodes.trmdoc routemodes.trms \
        "a route run on along a guide line of its target, the distance in the value panel; a line picked by a click locked, unlocked and erased"
    demo_step inventor routelockundo.trmdoc routelockundo.trms \
        "a line locked, the lock undone and redone twice: its glyph hidden and shown again with each step, the route committed locked"
    demo_step inventor routerelockundo.trmdoc routerelockundo.trms \
        "a route opened again: a line locked, the lock undone, redone and undone again, Undo offered after the Redo"
    # A read-only copy of the route: read, said so, and left as it was.
    cp "$dir/route.trmdoc" "$dir/routereadonly.trmdoc"
    chmod 444 "$dir/routereadonly.trmdoc"
    demo_step inventor routereadonly.trmdoc docreadonly.trms \
        "a read-only copy of the route document looked at: the session says it cannot save it, and ends well as it changed nothing"
    # A shipped route document with one damaged byte, played on a copy.
    cp "$top/data/examples/routedamaged.trmdoc" "$dir/routedamaged.trmdoc"
    demo_step inventor routedamaged.trmdoc docdamaged.trms \
        "a route document with one damaged byte: the object that does not read as its class is named, kept and saved back whole"
    # The same damaged document typed at: its unread route refused to erase, copy and move.
    cp "$top/data/examples/routedamaged.trmdoc" "$dir/routeunread.trmdoc"
    demo_typed inventor routeunread.trmdoc docunreadtyped.txt \
        "the route that does not read as its class erased, copied and moved at the terminal: each refused as an object that could not be read when the document was opened, kept unchanged"
    # A read-only copy of a shipped route document whose reader settles its stored display geometry.
    cp "$top/data/examples/routerepaired.trmdoc" "$dir/routerepaired.trmdoc"
    chmod 444 "$dir/routerepaired.trmdoc"
    demo_step inventor routerepaired.trmdoc docrepaired.trms \
        "a read-only route document its reader repairs, looked at: the session changed nothing, ends well, and notes that the repair could not be saved"
    # Writable copies of it: reading is no change; a change names the repair before the save.
    cp "$top/data/examples/routerepaired.trmdoc" "$dir/routerepairedlooked.trmdoc"
    demo_step inventor routerepairedlooked.trmdoc docrepairedlooked.trms \
        "a writable route document its reader repairs, looked at: nothing is written, the file keeps its bytes, and the unsaved repair is noted"
    if ! cmp -s "$top/data/examples/routerepaired.trmdoc" "$dir/routerepairedlooked.trmdoc"; then
        echo "demo: data/examples/docrepairedlooked.trms changed nothing, yet its document was written" >&2
        exit 1
    fi
    cp "$top/data/examples/routerepaired.trmdoc" "$dir/routerepairedchanged.trmdoc"
    demo_step inventor routerepairedchanged.trmdoc docrepairedchanged.trms \
        "the same document given a designation: the objects its reader repaired are named before the save writes them as read"
    # A new document's file that a first session is making while a second starts on it.
    demo_held newheld.trmdoc docnewheld.trms "command documentProperty Designation NEW.001" \
        "a new document two sessions make at once: the second is told at its start, changes nothing and ends well; the first one makes the file"
    # Another copy held by a first session at its terminal while the second plays the example.
    cp "$dir/route.trmdoc" "$dir/routeheld.trmdoc"
    demo_held routeheld.trmdoc docheld.trms "command erase 2" \
        "the route document open in two sessions: the second is told another session holds it, reads it and leaves it to the first"
    # Another person's copy of the route that everyone may write, in a folder shared as /tmp is:
    # the session of a second person (played as "nobody") saves it, and it stays its owner's.
    # Only the superuser plays another person, and only where that person can reach the build.
    if [ "$(id -u)" -eq 0 ] && ! setpriv --reuid=65534 --regid=65534 --clear-groups \
            test -x "$top/build/release/modules" -a -r "$top/build/release/modules"; then
        echo "== docshared.trms not played: another person cannot reach the build in $top"
    elif [ "$(id -u)" -eq 0 ]; then
        mkdir -p "$dir/everyone"
        chmod 1777 "$dir/everyone"
        cp "$dir/route.trmdoc" "$dir/everyone/routeshared.trmdoc"
        chmod 666 "$dir/everyone/routeshared.trmdoc"
        echo "== docshared.trms (played as another person): another person's route document that everyone may write, in a shared folder, saved: written in place, it stays its owner's with its mode"
        if ! setpriv --reuid=65534 --regid=65534 --clear-groups "$top/build/release/bin/trmhost" --host inventor \
                --doc "$dir/everyone/routeshared.trmdoc" $(check_option docshared.trms) \
                --script "$top/data/examples/docshared.trms" ||
            [ "$(stat -c %U:%a "$dir/everyone/routeshared.trmdoc")" != "root:666" ]; then
            echo "demo: data/examples/docshared.trms failed, or the document did not stay its owner's" >&2
            exit 1
        fi
    fi
    # Another copy of the route, written by another program while a session has it open.
    cp "$dir/route.trmdoc" "$dir/routechanged.trmdoc"
    demo_changed routechanged.trmdoc docchangedtyped.txt build/demo/doc_changed_open.png \
        "the route document written by another program during the session: what it wrote is kept under a name of its own and said so, and the session's document saved"
    # A copy of the route beside which another program left a file where the save writes first.
    cp "$dir/route.trmdoc" "$dir/routepartial.trmdoc"
    printf 'Notes another program left here.\n' >"$dir/routepartial.trmdoc.partial"
    demo_step inventor routepartial.trmdoc docpartialkept.trms \
        "a route document whose save meets a file another program left where the save writes first: that file is kept under a name of its own and said so, and the document saved"
    # A new document beside which another program left a pipe where the save writes first: no
    # session may wait on it.
    rm -f "$dir/newpipe.trmdoc" "$dir/newpipe.trmdoc.partial" "$dir/newpipe.trmdoc.partial.kept"
    mkfifo "$dir/newpipe.trmdoc.partial"
    demo_step inventor newpipe.trmdoc docpartialkept.trms \
        "a new document beside which another program left a pipe where the save writes first: the session does not wait on it, the pipe is kept under a name of its own and said so, and the document saved with the ordinary mode"
    demo_step inventor bends.trmdoc bends.trms \
        "a joint of tubes, an assembled welded bend and flanges placed on a new route with the wizard's tools, the joint edited and the flanges moved through the selection's buttons; seen from above, the bend's sections meet on the corner's mitre"
    # The bend in the document opened again, on a copy: edited, then erased in the next session.
    cp "$dir/bends.trmdoc" "$dir/bendsreopen.trmdoc"
    demo_step inventor bendsreopen.trmdoc bendsreopen.trms \
        "the saved assembled bend opened again: its corner kept by the automatic point fittings, the bend edited into three sections, its old parts gone"
    demo_step inventor bendsreopen.trmdoc bendserase.trms \
        "the edited bend opened once more and erased with all its parts; the free corner gets an elbow"
    cp "$dir/bendsreopen.trmdoc" "$dir/bendsshortcorner.trmdoc"
    demo_step inventor bendsshortcorner.trmdoc bendsshortcorner.trms \
        "the route whose tubes were never built, its corner brought too near for the elbow: the elbow gives way, and no tube is laid for a route not built"
    cp "$dir/bendsreopen.trmdoc" "$dir/bendsbuilt.trmdoc"
    demo_step inventor bendsbuilt.trmdoc bendsbuilt.trms \
        "the route with an elbow at its corner built: three tubes from port to port"
    cp "$dir/bendsbuilt.trmdoc" "$dir/bendsbuiltdn.trmdoc"
    demo_step inventor bendsbuiltdn.trmdoc bendsbuiltdn.trms \
        "the built route given Dn 57 in the property list: every part takes the size, and the tube at the flanges of the new size ends on their work plane again"
    demo_step inventor bendsbuilt.trmdoc bendsbuiltshortcorner.trms \
        "the built route's corner brought too near for the elbow: the route removes its own elbow without a word of the tube joined to it, and the tube before the joint left at its point ends on the point"
    demo_step inventor bendsbuilt.trmdoc bendsbuiltagain.trms \
        "that route opened again in Russian and built anew: the tube before the joint laid anew in place of the one re-threaded, each line in one tube" --lang ru
    cp "$dir/bends.trmdoc" "$dir/bendsmove.trmdoc"
    demo_step inventor bendsmove.trmdoc bendsmove.trms \
        "the saved assembled bend opened again and its corner moved: the bend that cannot follow named, then erased with all fittings and the tubes laid anew"
    cp "$dir/bends.trmdoc" "$dir/bendsmovetwice.trmdoc"
    demo_step inventor bendsmovetwice.trmdoc bendsmovetwice.trms \
        "the saved assembled bend opened again and its corner moved twice: the bend that follows neither move named once in the report"
    cp "$dir/bendsmovetwice.trmdoc" "$dir/bendsmovedbuild.trmdoc"
    demo_step inventor bendsmovedbuild.trmdoc bendsmovedbuild.trms \
        "the route whose corner was moved twice built: the tubes end on the points of the fittings left at wrong places"
    cp "$dir/bendsmovedbuild.trmdoc" "$dir/bendsmovedstrap.trmdoc"
    demo_step dwg bendsmovedstrap.trmdoc bendsmovedstraperase.trms \
        "the joint's butt strap left at a wrong place, erased by the DWG-type host: the tubes beside it end on the joint's point as before"
    demo_step inventor bendsmovedstrap.trmdoc bendsmovedstraprebuild.trms \
        "that route built anew on the Inventor-type host: the joint laid again at its point with a new butt strap, the tubes ending on its ports"
    cp "$dir/bendsmovedbuild.trmdoc" "$dir/bendsmovedshort.trmdoc"
    demo_step inventor bendsmovedshort.trmdoc bendsbuiltshortcorner.trms \
        "that built route's corner brought to 50 from the joint: the bend left at its old place takes nothing of the short line"
    demo_step inventor bendsmovedshort.trmdoc bendsmovedrebuild.trms \
        "that route opened again in Russian and built anew: the fittings left at wrong places named again, a tube of 50 point to point" --lang ru
    cp "$dir/bends.trmdoc" "$dir/bendsdwg.trmdoc"
    demo_step dwg bendsdwg.trmdoc bendsdwg.trms \
        "the saved assembled bend's route opened on the DWG-type host, which keeps no assemblies: the bend left whole, no section said to be erased"
    cp "$dir/bends.trmdoc" "$dir/bendspick.trmdoc"
    demo_step inventor bendspick.trmdoc bendspick.trms \
        "the saved assembled bend picked by its sub-assembly to be edited, then by a section's occurrence to be erased whole"
    cp "$dir/bends.trmdoc" "$dir/bendshosterase.trmdoc"
    demo_step inventor bendshosterase.trmdoc bendshosterase.trms \
        "the saved assembled bend's sub-assembly erased by the host: its sections go with it, and the free corner gets an elbow"
    cp "$dir/bends.trmdoc" "$dir/bendssection.trmdoc"
    demo_step inventor bendssection.trmdoc bendssection.trms \
        "one section of the saved assembled bend erased by the host: on opening the route the bend is taken out whole, told, and the free corner gets an elbow"
    demo_step inventor fitplace.trmdoc fitplace.trms \
        "an angle built at a corner turned round by the place-fittings step's change placement; the cutting-in tool on a weld-joint route"
    demo_step inventor longpaths.trmdoc longpaths.trms \
        "a bend longer than the maximal pipe length: the automatic build reports too long tube paths and builds the rest"
    demo_step inventor longbend.trmdoc longbend.trms \
        "a line of the maximal pipe length into a bend: the line cut just short of the bend, four tubes none longer than a pipe may be"
    demo_step inventor weldelbows.trmdoc weldelbows.trms \
        "elbows at a weld-joint route's corners and the tubes between their ports; corners too close for two elbows: the second named"
    cp "$dir/weldelbows.trmdoc" "$dir/weldedit.trmdoc"
    demo_step inventor weldedit.trmdoc weldedit.trms \
        "that route opened again and its middle line edited: the tubes end at the elbows' ports; made too short for two elbows, both named and the tubes end at the corners; undone"
    cp "$dir/weldelbows.trmdoc" "$dir/weldpartmove.trmdoc"
    demo_refused inventor weldpartmove.trmdoc weldpartmove.trms \
        "a tube and an elbow of that route moved by hand with the host's move: refused in words, each keeps its place"
    cp "$dir/weldelbows.trmdoc" "$dir/weldparts.trmdoc"
    demo_step inventor weldparts.trmdoc weldparterase.trms \
        "a tube and an elbow of that route erased by the host (the tube's erase undone and done again): the route keeps their records"
    demo_step inventor weldparts.trmdoc weldpartrebuild.trms \
        "that route opened again in a new session and built anew: the elbow and the tube laid again, from port to port"
    cp "$dir/weldelbows.trmdoc" "$dir/weldcorner.trmdoc"
    demo_step inventor weldcorner.trmdoc weldcorneredit.trms \
        "an elbow of that route erased by the host, then its corner edited: the tubes end on the free corner, 214, 164 and 300"
    demo_step inventor weldcorner.trmdoc weldcornerbuild.trms \
        "that route opened again and built anew: the elbow placed at the corner, the tubes laid again from port to port, 214, 78 and 214"
    cp "$dir/weldelbows.trmdoc" "$dir/weldcornershort.trmdoc"
    demo_step inventor weldcornershort.trmdoc weldcornershort.trms \
        "an elbow of that route erased by the host, then its middle line made 50: the other elbow gives way, one tube runs through the free corner, 300 and 350"
    cp "$dir/weldelbows.trmdoc" "$dir/weldelbowsback.trmdoc"
    demo_step inventor weldelbowsback.trmdoc weldelbowsback.trms \
        "elbows refused or given way come back at Auto build all once their corners have room: 214, 128 and 214 on both routes"
    cp "$dir/weldelbows.trmdoc" "$dir/weldoverrun.trmdoc"
    demo_step inventor weldoverrun.trmdoc weldoverrun.trms \
        "the middle line made 150: the second elbow's leg overruns the straight left, named with its shortfall of 22"
    cp "$dir/weldelbows.trmdoc" "$dir/weldoverrun_ru.trmdoc"
    demo_step inventor weldoverrun_ru.trmdoc weldoverrun.trms \
        "the same edit in a Russian session: the shortfall said in Russian" --lang ru
    cp "$dir/weldelbows.trmdoc" "$dir/weldtubecopy.trmdoc"
    demo_step inventor weldtubecopy.trmdoc weldtubecopy.trms \
        "a tube of that route copied by the host: the copy a free pipe that moves, the route built anew counting only its own tubes"
    cp "$dir/longbend.trmdoc" "$dir/longedit.trmdoc"
    demo_step inventor longedit.trmdoc longedit.trms \
        "that route's last tube made longer than a pipe may be by a length edit: it follows its line and is reported as a too long tube path"
    demo_step inventor longrun.trmdoc longrun.trms \
        "a line of 150 times the maximal pipe length divided into 150 tubes; its last piece made 2500 long and the next automatic build divides it again"
    demo_step inventor longrunwrap.trmdoc longrunwrap.trms \
        "a line of 1200.5 times the maximal pipe length divided into 1201 tubes from one end, past where its walk starts elsewhere; its last piece edited, divided again, undone"
    demo_step inventor longruncorner.trmdoc longruncorner.trms \
        "two lines of 600.5 and 600.7 times the maximal pipe length at a corner divided into 1202 tubes in one go; a piece edited, divided again, undone"
    demo_step inventor longnear.trmdoc longnear.trms \
        "a line a little shorter than the maximal pipe length into a bend: the line cut just short of the bend, no short pieces cut off the line"
    demo_step inventor longbends.trmdoc longbends.trms \
        "the limit inside the second of two bends: the line between them cut in two, each bend with its tube, none longer than a pipe may be"
    demo_step inventor longlead.trmdoc longlead.trms \
        "the limit shortly before a bend whose tube holds little of the line: the cut moved back to the bend's lead, no short piece cut off"
    demo_step inventor longshort.trmdoc longshort.trms \
        "a short line into a bend and a long one after it, divided at 163: no tube shorter than the least straight of 69 left at the run's end"
    demo_step inventor fitvalues.trmdoc fitvalues.trms \
        "a joint's gap and a bend's radius that no fitting can take, typed and refused in words, the old values kept"
    demo_step inventor shortend.trmdoc shortend.trms \
        "a straight run just past twice the maximal pipe length: no last tube shorter than the least straight, the last two share; with Lmax under twice Lmin, the run divided evenly"
    demo_step inventor jointelbow.trmdoc jointelbow.trms \
        "a backward flared joint beside an elbow: a gap the elbow leaves no room for refused naming the limit, or, when the elbow would come after the joint, the elbow refused and named"
    # A limit inside a bend of radius 100 after a short line: the run divided, not left whole.
    demo_step inventor longradius.trmdoc longradius.trms \
        "a line of 100 into a bend of radius 100 and a line of 2000, divided at 250: a tube of 80, the bend's of 250, the rest at most 250"
    # An elbow that would reach into the bend beside it is named and the corner built without it.
    demo_step inventor elbowbend.trmdoc elbowbend.trms \
        "an elbow whose leg would reach into the bend 50 away is not placed but named with its leg and the straight, and every run keeps its tube"
    demo_step inventor jointgap.trmdoc jointgap.trms \
        "a run divided at 1000 whose chosen joint's gap of 2000 its legs cannot hold: no joint built, both named, the tubes still end at the division"
    demo_step inventor jointdiameter.trmdoc jointdiameter.trms \
        "a route with a butt-strapped joint given a new size in the property list: the joint made again, its butt strap at the new size"
    demo_step inventor flangediameter.trmdoc flangediameter.trms \
        "a route with a flange joint given a new size in the property list: both flanges take it"
    demo_step inventor flangediameter.trmdoc flangereopen.trms \
        "the flange joint's route opened again and given another size on its settings page: the flanges follow"
    demo_step inventor routejoinedpipe.trmdoc routejoinedpipe.trms \
        "a pipe joined to the angle a route placed; the route's first line made longer: the angle moves and the pipe is refitted to its port"
    cp "$dir/routejoinedpipe.trmdoc" "$dir/routejoinedpipeleft.trmdoc"
    demo_step inventor routejoinedpipeleft.trmdoc routejoinedpipeleft.trms \
        "that route's first line made too short for the angle: the angle gives way, the pipe stays, free at its end, named in the list"
    demo_step inventor routepartlink.trmdoc routepartlink.trms \
        "a route started at an angle's port and tied to it: its tube built with the nipple and sleeve nut at the angle; the probe part leaves the document"
    demo_step inventor routepartlink.trmdoc routepartlinkopen.trms \
        "the route started at the angle opened again: its link to the angle holds and is kept on commit"
    demo_step inventor partlinkmoved.trmdoc routepartlinkmoved.trms \
        "the angle a route is tied to moved 500 away and the route updated: the link dropped, the nipple and sleeve nut with it"
    cp "$dir/routepartlink.trmdoc" "$dir/partlinkerased.trmdoc"
    demo_step inventor partlinkerased.trmdoc routepartlinkerased.trms \
        "the angle a route is tied to erased: the route keeps its stored link until it is read again"
    demo_step inventor partlinkerased.trmdoc routepartlinkerasedopen.trms \
        "that route opened again: the link to the erased angle dropped, the nipple and sleeve nut with it"
    cp "$dir/routepartlink.trmdoc" "$dir/partlinkupdate.trmdoc"
    demo_step inventor partlinkupdate.trmdoc routepartlinkupdate.trms \
        "the angle a route is tied to erased, then the host's update: the route written without the link, the nipple and sleeve nut with it"
    demo_step inventor backwards.trmdoc routebackwards.trms \
        "a route's first line picked behind its start: refused naming the length drawn and the least a line takes"
    demo_step inventor backwards_ru.trmdoc routebackwards_ru.trms \
        "the same line behind the start refused in a Russian session, its lengths written with a decimal comma" --lang ru
    demo_step inventor typedbehind.trmdoc routetypedbehind.trms \
        "a route's line typed behind its start and OK on a route of no line: each refused in words, the line typed next drawn"
    demo_step inventor partlinknear.trmdoc routepartlinknear.trms \
        "a route started near an angle's port: the start snapped onto the port and tied to it, the nipple and sleeve nut placed there"
    demo_step inventor routevalues.trmdoc routevalues.trms \
        "a maximal pipe length and bend radii typed as texts no route can take: each named, the value held kept"
    demo_step inventor bendradius.trmdoc bendradius.trms \
        "a bend's radius typed in the value panel too large for its corner: named with the largest the lines take, which is then taken"
    demo_step inventor routeradius.trmdoc routeradius.trms \
        "the least bend radius raised after a smaller one was typed: the routing page keeps its mode and shows the new radius"
    demo_step inventor routeupdate.trmdoc routeupdate.trms \
        "a fitted route's corner moved: its bend worked out anew, its tubes re-threaded, the elbow that no longer fits reported and its notification line clicked"
    demo_step inventor routeretyped.trmdoc routeretyped.trms \
        "a route's corner moved by lengths typed one after another in the value panel, each committed with Next; 1e999 refused by name"
    demo_step inventor pipe3d.trmdoc pipe3d.trms "a pipe created and then edited in the 3D pipe dialogs"
    demo_step inventor pipe3descape.trmdoc pipe3descape.trms \
        "a new 3D pipe given up with Escape, in its create dialog and at the prompt: nothing built, no nipple or nut offered"
    demo_typed inventor pipe3d.trmdoc pipe3dvalues.txt \
        "the 3D pipe's joined parts typed in the property grid: read-only; a fitting's diameter or length below 0, beyond 10 m or 0: each refused in words, the pipe still opening"
    demo_step inventor pipeaxis.trmdoc pipeaxis.trms \
        "a new pipe led onto another pipe's axis by the 3D create dialog's extend-to-axis"
    demo_step inventor insnode3d.trmdoc insnode3d.trms \
        "a node inserted into a 3D pipe picked by its body: the pipe cut into two joined to the node"
    demo_step inventor style.trmdoc styleeditor.trms \
        "the style editor: the style of a specification kept in the document edited and saved to a file"
    demo_step inventor template.trmdoc template.trms \
        "the specification template parameter chosen in the select style dialog"
    # The specification editor fills the example document's specification in document mode; the
    # DWG-type session at the end exports it.
    demo_step inventor example.trmdoc speceditor.trms \
        "the specification editor: records typed into the example document's specification"
    # A record renamed with characters the DBF's code page lacks, on a copy, and the copy opened
    # again in a Russian session.
    cp "$dir/example.trmdoc" "$dir/dbfcodepage.trmdoc"
    rm -f "$dir/dbfcodepage.dbf"
    demo_step inventor dbfcodepage.trmdoc dbfcodepage.trms \
        "a DBF export names the record and the characters its code page cannot hold: No writes nothing and is no undo step, Yes writes them as ?"
    demo_step inventor dbfcodepage.trmdoc dbfcodepage_ru.trms \
        "the same question in a Russian session, answered Yes" --lang ru
    # A drawing table's template id shown whole in the property grid, typed back unchanged, and
    # read again in a Russian session.
    cp "$dir/example.trmdoc" "$dir/tableuid.trmdoc"
    demo_step inventor tableuid.trmdoc tableuid.trms \
        "a drawing table's template id shown in all its digits in the property grid and typed back unchanged"
    demo_step inventor tableuid.trmdoc tableuid_ru.trms \
        "the same table's template id read back whole in a Russian session" --lang ru
    cp "$dir/example.trmdoc" "$dir/groupbcounts.trmdoc"
    demo_step inventor groupbcounts.trmdoc groupbcounts.trms \
        "Group type B: counts typed under two executions stay in their own columns"
    # A Group type B workbook past ten executions, on a copy; its count column headings and its
    # sheets are read back with openpyxl.
    cp "$dir/example.trmdoc" "$dir/groupbbook.trmdoc"
    demo_step inventor groupbbook.trmdoc groupbbook.trms \
        "Group type B with executions to 14 in a workbook: the count columns headed by their executions, no blank sheet at the end"
    /usr/bin/python3 -c 'import openpyxl, sys
book = openpyxl.load_workbook(sys.argv[1])
for sheet in book.worksheets:
    heads = [sheet[column + "4"].value or "." for column in ("AT", "AW", "AZ", "BC", "BF", "BI", "BL", "BO", "BR", "BU")]
    print("   %s: count columns headed %s" % (sheet.title, " ".join(heads)))' "$dir/spc_groupb1.xlsx" ||
        { echo "demo: openpyxl could not read spc_groupb1.xlsx" >&2; exit 1; }
    # The PDM exports run on a copy: the drawing's own record they add stays out of the DWG-type
    # session's sheets.
    cp "$dir/example.trmdoc" "$dir/pdm.trmdoc"
    demo_step inventor pdm.trmdoc specpdm.trms \
        "the specification filed under the document's designation in Kordapex and in the document tree"
    # The title block through the exports, on another copy: the drafting styles switched to a
    # standard whose title block the plug-ins fill, so each export asks for the title fields.
    cp "$dir/example.trmdoc" "$dir/titles.trmdoc"
    # Its workbook goes to a folder of its own: the exports of demo.trms below meet no file to replace.
    mkdir -p "$dir/titles"
    TRM_DOCUMENTS_DIR="$dir/titles" demo_step inventor titles.trmdoc spectitles.trms \
        "the drawing's designation and name asked for at each export and written to the table, the workbook and the DBF"
    demo_step inventor executions.trmdoc specexecutions.trms \
        "a grouped specification's executions added in the style editor, a number typed as text refused"
    # A failed export on another copy: the sheets of the export before it stay.
    cp "$dir/example.trmdoc" "$dir/exportkept.trmdoc"
    demo_step inventor exportkept.trmdoc specexportkept.trms \
        "drawing tables updated by an export whose next-sheets template is missing: it fails, and the sheets of the export before it stay as they were"
    # The DBF of a Russian session, on another copy.
    cp "$dir/example.trmdoc" "$dir/dbf_ru.trmdoc"
    demo_step dwg dbf_ru.trmdoc specdbf_ru.trms \
        "the specification exported to DBF in a Russian session: each row carries its partition's code; exported again, the file dialog asks in Russian before it replaces the file" --lang ru
    # Files that the exports write through a link or cannot write, on another copy.
    cp "$dir/example.trmdoc" "$dir/specfiles.trmdoc"
    printf 'earlier' > "$dir/specfiles-target.dbf"
    ln -sfn specfiles-target.dbf "$dir/specfiles-link.dbf"
    rm -f "$dir/specfiles-kept.ssf"
    printf 'earlier' > "$dir/specfiles-kept.ssf"
    chmod a-w "$dir/specfiles-kept.ssf"
    rm -f "$dir/specfiles-pipe.ssf"
    mkfifo "$dir/specfiles-pipe.ssf"
    demo_step inventor specfiles.trmdoc specfiles.trms \
        "the DBF written through a link that stays one; an export and a style save that cannot write their file name it and the reason"
    # The drawing tables of a Russian session, on another copy.
    cp "$dir/example.trmdoc" "$dir/table_ru.trmdoc"
    demo_step inventor table_ru.trmdoc spectable_ru.trms \
        "the specification exported to drawing tables in a Russian session: the header row in Russian" --lang ru
    # The editor's menu bar and a cell edited in one action, on another copy.
    cp "$dir/example.trmdoc" "$dir/specmenus.trmdoc"
    demo_step inventor specmenus.trmdoc specmenus.trms \
        "the specification editor's menu bar: a cell edited in one action, Refresh, Change template and Close"
    # Counts the editor refuses, on another copy.
    cp "$dir/example.trmdoc" "$dir/specrefused.trmdoc"
    demo_step inventor specrefused.trmdoc specrefused.trms \
        "counts the specification editor refuses in words (-3, a text, past the records), and a large count shown in full"
    demo_step inventor stylebuiltin_ru.trmdoc stylebuiltin_ru.trms \
        "a style saved under a built-in template's name in a Russian session is refused; a person's style is deleted" --lang ru
    # User fields through a change of style, on another copy: renamed, their values stay.
    cp "$dir/example.trmdoc" "$dir/specuserfields.trmdoc"
    demo_step inventor specuserfields.trmdoc specuserfields.trms \
        "user fields: values an Integer field cannot take refused in words, a rename keeps the values, a deletion asks how many records lose what"
    # A field deleted and another added in the style editor, and a template numbered apart, on
    # another copy: the value stays with its field.
    cp "$dir/example.trmdoc" "$dir/specfieldnew.trmdoc"
    demo_step inventor specfieldnew.trmdoc specfieldnew.trms \
        "a field deleted and another added is no rename: the question names the value; a template's field of the same name takes it"
    # A specification a newer version wrote: each door refuses, nothing is written or saved.
    cp "$top/data/examples/specnewer.trmdoc" "$dir/specnewer.trmdoc"
    chmod u+w "$dir/specnewer.trmdoc"
    demo_step inventor specnewer.trmdoc specnewer.trms \
        "a specification written by a newer version: the style settings, the editor, every export and Position refuse in the editor's words"
    demo_step dwg specnewer.trmdoc specnewer_ru.trms \
        "the same document on the DWG-type host in Russian: the editor, Position and the exports refuse alike" --lang ru
    if ! cmp -s "$top/data/examples/specnewer.trmdoc" "$dir/specnewer.trmdoc"; then
        echo "demo: data/examples/specnewer.trms or specnewer_ru.trms changed its document" >&2
        exit 1
    fi
    # The style file of styleeditor.trms opened in a Russian session.
    demo_step inventor stylefiles_ru.trmdoc stylefiles_ru.trms \
        "a style file opened and a partition added to it, the Wiring set line in Russian, a name the file's code page lacks asked about at the save" --lang ru
    demo_step inventor templatelost.trmdoc templatelost.trms \
        "a template parameter naming a template that is gone: the new specification takes the default style and says so; the template in use deleted after a question saying what follows"
    # Drawing-table sheets on an A4 sheet format, on copies: placed with "Auto", and Escape at the
    # third sheet's place.
    cp "$dir/example.trmdoc" "$dir/sheetsapart.trmdoc"
    demo_step inventor sheetsapart.trmdoc sheetsapart.trms \
        "drawing-table sheets on an A4 format with Auto: the first in its column, the later ones beside the format, none on another"
    cp "$dir/example.trmdoc" "$dir/sheetsescape.trmdoc"
    demo_step inventor sheetsescape.trmdoc sheetsescape.trms \
        "Escape at the third sheet's place: the two sheets placed stay, and the notification says from which sheet on the table is left out"
    # Leaders are placed on a copy of the route document: the position editor needs its specification.
    cp "$dir/route.trmdoc" "$dir/positions.trmdoc"
    demo_step inventor positions.trmdoc positions.trms \
        "position leaders placed on the route's parts, numbered, edited and aligned"
    demo_step inventor positions.trmdoc positionsreopen.trms \
        "the position leaders back from the saved document, one renumbered in the host's property grid"
    # Balloons aligned along a line and a rectangle too short for them, on a copy.
    cp "$dir/positions.trmdoc" "$dir/posalignshort.trmdoc"
    demo_step inventor posalignshort.trmdoc posalignshort.trms \
        "PosAlign along a line 10 long and a 10 x 10 rectangle: the three balloons stay a diameter apart, past the line's end"
    # Values a leader cannot take, typed in the property grid on a copy of the leaders' document.
    cp "$dir/positions.trmdoc" "$dir/leaderrefused.trmdoc"
    demo_typed inventor leaderrefused.trmdoc leaderrefused.txt \
        "a leader's oblique, heights and positions it cannot take refused with the reason; a large count shown in full"
    # A leader's record numbered, then given 0 in the property grid, on another copy.
    cp "$dir/positions.trmdoc" "$dir/leaderzero.trmdoc"
    demo_step inventor leaderzero.trmdoc leaderzero.trms \
        "a leader's position typed as 7, then 0: the record loses its number and the balloon reads x"
    # A leader placed on an A4 sheet format in a new document: its record shows the leader's zone.
    rm -f "$dir/leaderzone.trmdoc"
    demo_step inventor leaderzone.trmdoc leaderzone.trms \
        "a leader placed in zone D4 of an A4 sheet: the record typed for it shows D4 in the specification editor"
    # Drawn only, on a read-only copy: the session changed nothing and ends well.
    cp "$dir/leaderzone.trmdoc" "$dir/leaderzonereadonly.trmdoc"
    chmod a-w "$dir/leaderzonereadonly.trmdoc"
    demo_step inventor leaderzonereadonly.trmdoc leaderzonepicture.trms \
        "a read-only copy of the leader document only drawn: nothing in it changed, so nothing is saved and the session ends well"
    chmod u+w "$dir/leaderzonereadonly.trmdoc"
    # The leader moved on a copy, its workbooks in a folder of their own, read back with openpyxl.
    cp "$dir/leaderzone.trmdoc" "$dir/leaderzonemove.trmdoc"
    rm -rf "$dir/leaderzonemove"
    mkdir -p "$dir/leaderzonemove"
    TRM_DOCUMENTS_DIR="$dir/leaderzonemove" demo_step inventor leaderzonemove.trmdoc leaderzonemove.trms \
        "the leader moved from zone D4 by 120,120: its record's zone is B1 in the editor and the workbook"
    TRM_DOCUMENTS_DIR="$dir/leaderzonemove" demo_step inventor leaderzonemove.trmdoc leaderzonereopen.trms \
        "opened again, the leader moved back and the move undone: the record's zone stays B1"
    /usr/bin/python3 -c 'import openpyxl, sys
zones = sorted({str(cell.value) for sheet in openpyxl.load_workbook(sys.argv[1]) for row in sheet.iter_rows()
                for cell in row if cell.value in ("B1", "D4")})
print("   the moved leader'"'"'s record in the workbook: zone %s" % ", ".join(zones))
sys.exit(zones != ["B1"])' "$dir/leaderzonemove/spc_simple1.xlsx" ||
        { echo "demo: the workbook of the moved leader does not say B1" >&2; exit 1; }
    # The leader copied and the leader copied from erased, on another copy, its workbooks in a
    # folder of their own, read back with openpyxl.
    cp "$dir/leaderzone.trmdoc" "$dir/leadercopyzone.trmdoc"
    rm -rf "$dir/leadercopyzone"
    mkdir -p "$dir/leadercopyzone"
    TRM_DOCUMENTS_DIR="$dir/leadercopyzone" demo_step inventor leadercopyzone.trmdoc leadercopyzone.trms \
        "the leader in D4 copied to B1 and erased: its record's zone is B1, D4 with both, B1 after the erase, through its undo"
    TRM_DOCUMENTS_DIR="$dir/leadercopyzone" demo_step inventor leadercopyzone.trmdoc leadercopyzonereopen.trms \
        "opened again, a copy back in D4 made, erased, the erase and the copy undone: the record's zone is B1"
    /usr/bin/python3 -c 'import openpyxl, sys
zones = sorted({str(cell.value) for sheet in openpyxl.load_workbook(sys.argv[1]) for row in sheet.iter_rows()
                for cell in row if str(cell.value) in ("B1", "D4", "B1, D4")})
print("   the copy'"'"'s record in the workbook: zone %s" % ", ".join(zones))
sys.exit(zones != ["B1"])' "$dir/leadercopyzone/spc_simple1.xlsx" ||
        { echo "demo: the workbook of the copied leader does not say B1" >&2; exit 1; }
    # The sheet format under the leader moved, resized, erased and the erase undone on another copy,
    # then replaced on the other host kind in Russian: its workbooks in a folder of their own, read
    # back with openpyxl.
    cp "$dir/leaderzone.trmdoc" "$dir/leadersheet.trmdoc"
    rm -rf "$dir/leadersheet"
    mkdir -p "$dir/leadersheet"
    TRM_DOCUMENTS_DIR="$dir/leadersheet" demo_step inventor leadersheet.trmdoc leadersheet.trms \
        "the A4 sheet under the leader moved down by 100 (B4), made A3 (B8), erased (no zone) and undone: the record's zone is B8"
    demo_workbook_zone "$dir/leadersheet/spc_simple1.xlsx" B8 "the leader on the changed sheet"
    demo_step dwg leadersheet.trmdoc leadersheetreopen.trms \
        "opened again on the DWG-type host in Russian: the A3 sheet erased and an A2 sheet put in, undone and put in again: the record's zone is G11" \
        --lang ru
    TRM_DOCUMENTS_DIR="$dir/leadersheet" demo_step inventor leadersheet.trmdoc leadersheetexport.trms \
        "opened again on the Inventor-type host and exported: the workbook says G11"
    demo_workbook_zone "$dir/leadersheet/spc_simple1.xlsx" G11 "the leader on the replaced sheet"
    # A leader moved off the drawing's plane on another copy, on the other host kind in Russian
    # (checked: its record's zone follows it): stored in the plane, the document reads back as it
    # was stored, and a session that moves it by nothing saves the same bytes.
    cp "$dir/leaderzone.trmdoc" "$dir/leaderlift.trmdoc"
    demo_step dwg leaderlift.trmdoc leaderlift.trms \
        "the leader moved by 120,120,5 on the DWG-type host in Russian: it stands at 170,220 in the drawing's plane, its record's zone B1" \
        --lang ru
    local lifted
    lifted=$(cksum < "$dir/leaderlift.trmdoc")
    demo_step inventor leaderlift.trmdoc leaderliftagain.trms \
        "opened again on the Inventor-type host and moved by nothing: the document keeps the bytes it was stored with"
    [ "$(cksum < "$dir/leaderlift.trmdoc")" = "$lifted" ] ||
        { echo "demo: the leader moved off the plane was read back other than it was stored" >&2; exit 1; }
    # Leaders moved and copied on copies of the leaders' document, on both host kinds.
    # Link file in the position editor on a copy of the leaders' document.
    cp "$dir/positions.trmdoc" "$dir/linkinv.trmdoc"
    demo_step inventor linkinv.trmdoc positionlinkinv.trms \
        "the position editor's Service > Link file on the Inventor-type host: no file is linked where the document keeps the specification, and it says why"
    cp "$dir/positions.trmdoc" "$dir/leadermove.trmdoc"
    demo_step inventor leadermove.trmdoc leadermove.trms \
        "a leader moved, another's shelf dragged by its grip, a leader copied; the position editor's Service menu"
    cp "$dir/positions.trmdoc" "$dir/leadermovedwg.trmdoc"
    demo_step dwg leadermovedwg.trmdoc leadermovedwg.trms \
        "the same moves and copy on the DWG-type host: the copy bound to the specification of the leader copied"
    # A leader and its copy renumbered through the copy, on copies of the leaders' document.
    cp "$dir/positions.trmdoc" "$dir/leadercopynumber.trmdoc"
    demo_step inventor leadercopynumber.trmdoc leadercopynumber.trms \
        "a leader copied and the copy renumbered in the property grid: both balloons read the new number"
    cp "$dir/positions.trmdoc" "$dir/leadercopynumberdwg.trmdoc"
    demo_step dwg leadercopynumberdwg.trmdoc leadercopynumber.trms \
        "the same on the DWG-type host, where the copy joins the specification by the edit"
    cp "$dir/positions.trmdoc" "$dir/leaderaddundo.trmdoc"
    demo_step inventor leaderaddundo.trmdoc leaderaddundo.trms \
        "a record added in a leader's position editor, the edit undone: the leader as it was, the records it remembers too"
    cp "$dir/positions.trmdoc" "$dir/positionadd.trmdoc"
    demo_step inventor positionadd.trmdoc positionadd.trms \
        "a record of the specification added to a leader from the position editor's list of positions"
    demo_step inventor positionadd.trmdoc positionviews.trms \
        "the aligned leaders seen in the isometric and front views: every balloon at the drawing's scale, apart and whole; the last leader alone from the front"
    cp "$dir/positionadd.trmdoc" "$dir/positionshared.trmdoc"
    demo_step inventor positionshared.trmdoc positionshared.trms \
        "a record two leaders share deleted in the first leader's editor: the second leader keeps it, and so does the specification"
    cp "$dir/positions.trmdoc" "$dir/positionroom.trmdoc"
    demo_step inventor positionroom.trmdoc positionroom.trms \
        "a chain grown onto a balloon nudged off the row moves it just clear; a far balloon on the row stays; shrunk and grown again, nothing drifts"
    cp "$dir/positions.trmdoc" "$dir/leadervalues.trmdoc"
    demo_typed inventor leadervalues.trmdoc leadervalues.txt \
        "a leader given a text height, an oblique and a text style it cannot be drawn with: each refused by name, then values it takes"
    demo_typed inventor leadervalues.trmdoc leadercolour.txt \
        "a leader's text colour typed as a fraction, a text, below 0 and beyond any number: each refused in words, then a colour in hexadecimal taken"
    rm -f "$dir/sheetsize.trmdoc"
    demo_typed inventor sheetsize.trmdoc sheetsize.txt \
        "a sheet's size typed as a word, A5 and an empty text: each refused naming A0-A4, the sheet kept A3; A1 taken, then undone"
    demo_typed dwg sheetsize.trmdoc sheetsizeru.txt \
        "that sheet opened by the DWG-type host in Russian: A5 refused in Russian, the A3 kept through the undo and the reopen, A2 taken" \
        --lang ru
    # A record linked to a drawing file (DWG-type host): the shaft's drawing gets its sheet, a copy
    # of the leaders' document links a record to it; the drawing is then deleted, and the next
    # edit asks whether to break the link.
    demo_step dwg shaft.trmdoc shaftsheet.trms "the shaft's drawing: a sheet format with its title block"
    cp "$dir/positions.trmdoc" "$dir/links.trmdoc"
    demo_step dwg links.trmdoc speclink.trms \
        "a leader's record linked to the shaft's drawing, whose title block gives its mark and name"
    rm -f "$dir/shaft.trmdoc"
    demo_step dwg links.trmdoc speclinkbroken.trms \
        "the linked drawing deleted: the next edit of the leader asks whether to break the link"
    # A record whose part is erased (DWG-type host), on another copy of the leaders' document.
    cp "$dir/positions.trmdoc" "$dir/lost.trmdoc"
    demo_step dwg lost.trmdoc speclost.trms \
        "a library part added to a leader, then erased: the next edit of the leader asks to remove its record"
    demo_step dwg pipelinks.trmdoc pipelinks.trms \
        "a pipe joined to an angle follows the angle when it moves; an internal-cone pipe drawn after its kit is chosen"
    demo_step dwg pdmsimport.trmdoc pdmsimport.trms "the branches of a PDMS XML file imported as routes"
    cp "$dir/pdmsimport.trmdoc" "$dir/routetubeotherhost.trmdoc"
    demo_step inventor routetubeotherhost.trmdoc routetubeotherhost.trms \
        "a tube of those routes opened on the Inventor-type host: its route opens, the tube keeps its end and length"
    demo_step dwg pdmsvalues.trmdoc pdmsvalues.trms \
        "PDMS branches with a value no pipe can have (no finite number, a size not above 0, a wall leaving no bore) named and left out, the sound branch imported"
    # PDMS files refused whole fail their line and leave that document as it was.
    demo_refused dwg pdmsvalues.trmdoc pdmsbom1251.trms "a PDMS file whose UTF-8 mark and declared encoding disagree refused"
    demo_refused dwg pdmsvalues.trmdoc pdmstwice.trms "a PDMS file naming an attribute twice refused"
    demo_refused dwg pdmsvalues.trmdoc pdmscut.trms "a PDMS file cut short refused as such, naming the element left open"
    demo_refused dwg pdmsvalues.trmdoc pdmscut_ru.trms \
        "the same PDMS file cut short refused in a Russian session" --lang ru
    # PDMS parts incomplete, of no length, of mixed sizes or beginning with a bend: refused or said.
    demo_step dwg pdmsparts.trmdoc pdmsparts.trms \
        "PDMS branches with a part lacking a child or a value, or a tube of no length, refused in words; mixed sizes and a bend without a tube said in the notification list"
    demo_step dwg pdmsparts_ru.trmdoc pdmsparts_ru.trms \
        "the same PDMS branches refused and said in a Russian session" --lang ru
    demo_step dwg pdmsnumbers_ru.trmdoc pdmsnumbers_ru.trms \
        "PDMS numbers with fractions and far points said with a comma and in full in a Russian session, then the import undone" --lang ru
    demo_step inventor pdmsparts.trmdoc pdmspartsreopen.trms \
        "those PDMS routes opened again on the other host kind: the bend named at the import still counts as named, the document whole"
    demo_step dwg pdmsparts_ru.trmdoc pdmspartsreopen.trms \
        "the Russian session's PDMS routes opened again: whole as well" --lang ru
    rm -f "$dir/pdms-pipe.xml"
    mkfifo "$dir/pdms-pipe.xml"
    # PDMS files refused naming why, each in either language.
    for refused in pdmsrefused:"an encoding the system cannot convert" pdmsrefused1251:"UTF-8 declared as windows-1251" \
            pdmsrefusedroot:"a second document element" pdmsrefusedzero:"a 0 character in a UTF-16 file" \
            pdmsrefusedpipe:"a named pipe, at once"; do
        demo_refused dwg pdmsvalues.trmdoc "${refused%%:*}.trms" "a PDMS file refused naming why: ${refused#*:}"
        demo_refused dwg pdmsvalues.trmdoc "${refused%%:*}_ru.trms" "the same in a Russian session" --lang ru
    done
    demo_step inventor pdmsplant.trmdoc pdmsplant.trms \
        "a PDMS plant of sixty one-tube branches, names shared three by three, imported as sixty routes; undone whole and imported again"
    demo_step dwg pdmsplant_ru.trmdoc pdmsplant.trms \
        "the same plant imported, undone and imported again on a DWG-type host in a Russian session" --lang ru
    demo_step dwg gearparts.trmdoc gearparts.trms \
        "spur and bevel gear parts edited through their part scripts' gear dialogs: the pinion linked to an analysis and its table placed; the bevel part's table made from the geometry analysis its strength analysis gets beside it, its tooth form changed"
    demo_step dwg gearinputs.trmdoc gearinputs.trms \
        "what the gear input dialogs open: the scheme palette, the materials list with a new steel from the material properties and recommended values dialogs, a parameter set in the set editor, the single parameter editor, a check grade of degree 12 refused and the centre-distance conflict"
    demo_step dwg gearsteel.trmdoc gearsteel.trms \
        "a spur analysis started by its name: its gear keeps the steel corrected in the materials list, texts typed for numbers and teeth no wheel has are refused, the results show each parameter's symbol"
    demo_step dwg gearsteelwide.trmdoc gearsteelwide.trms \
        "a steel named at length: the gear's list of steels, near the dialog's right side, opens leftward so that the name is read whole; Esc closes the list, not the dialog"
    demo_step inventor gearname_ru.trmdoc gearname_ru.trms \
        "a spur analysis started by its Russian name typed in small letters, with \"е\" for \"ё\" and a blank to spare; a spur gear part whose dialog names its displacement coefficient in Russian" --lang ru
    demo_step dwg geartables.trmdoc geartables.trms \
        "the spur and bevel gear tables asked for on a new document, before their analyses: each says which analysis to run first"
    demo_step dwg gearlimits.trmdoc gearlimits.trms \
        "numbers no wheel, steel or shaft has, and degrees of accuracy no tolerance is given for, typed in the spur analysis, its results' parameter editor, the materials list, the material properties and the spur and bevel gear parts: each refused naming its field and range, the value before kept"
    # Gear pairs that cannot mesh and gear part values no wheel has: refused in words, both languages.
    demo_step dwg gearmesh.trmdoc gearmesh.trms \
        "a spur design of one tooth, checked pairs with pointed teeth or helical teeth without an angle, a bevel grade of degree 99 named in its bevel field, a steel's commentary too long to store and straight bevel teeth shifted past their height: each refused naming the value; a slow drive whose pinion takes its least shift and a spiral bevel pair judged on its total contact ratio: taken"
    demo_typed dwg gearmesh.trmdoc gearmeshgrid.txt \
        "a gear part's module, teeth and width typed in the property grid: each refused naming the value, the part keeping its own"
    demo_typed dwg gearmesh.trmdoc gearmeshreopen.txt \
        "the gear part read back keeps the values the grid took and none it refused; the grid refuses them again alike"
    demo_step dwg gearmesh_ru.trmdoc gearmesh_ru.trms \
        "the same refusals in a Russian session, each named in Russian" --lang ru
    demo_typed dwg gearmesh_ru.trmdoc gearmeshgrid_ru.txt \
        "the gear part's values refused in the property grid of a Russian session" --lang ru
    # The English gear analyses read in a Russian session on the other host kind: as written.
    demo_step inventor gearmesh.trmdoc gearlanguage_ru.trms \
        "the gear analyses an English session made, read in a Russian session on the Inventor-type host: none repaired, each saved back as it was written, and a bevel geometry added under a Russian name" --lang ru
    # A failed calculation asked of a sound analysis through a gear part: OK on it refused, both languages.
    demo_step dwg gearfailedkept.trmdoc gearfailedkept.trms \
        "a spur design opened again through a gear part's analysis wizard: a ratio of 12,5 on the least load refused, OK on the failed calculation's values refused in words, Cancel keeping the design, which the wizard then shows again"
    demo_step dwg gearfailedkept_ru.trmdoc gearfailedkept_ru.trms \
        "the same in a Russian session, the refusals said in Russian" --lang ru
    # A gear part an older build stored with 0 teeth: named as it is read, kept until changed.
    cp "$top/data/examples/gearpartstored.trmdoc" "$dir/gearpartstored.trmdoc"
    demo_typed dwg gearpartstored.trmdoc gearpartstored.txt \
        "a spur gear part stored with 0 teeth: named with the range as it is read and kept; the module taken, 4 teeth refused, 20 taken"
    cp "$top/data/examples/gearpartstored.trmdoc" "$dir/gearpartstored_ru.trmdoc"
    demo_typed dwg gearpartstored_ru.trmdoc gearpartstored_ru.txt \
        "the same stored part read in a Russian session, named in Russian" --lang ru
    # The stored part copied, the copy erased and its erasure undone, the check on: nothing breaks anew.
    cp "$top/data/examples/gearpartstored.trmdoc" "$dir/gearpartstoredcopy.trmdoc"
    demo_step dwg gearpartstoredcopy.trmdoc gearpartstoredcopy.trms \
        "a spur gear part stored with 0 teeth, named as it is read; its copy holds the teeth as read, erased and brought back by undo, and is mended to 20 teeth, then the part: the check after each command finds nothing broken anew"
    cp "$top/data/examples/gearpartstored.trmdoc" "$dir/gearpartstoredcopy_ru.trmdoc"
    demo_step inventor gearpartstoredcopy_ru.trmdoc gearpartstoredcopy.trms \
        "the same in a Russian session on the Inventor-type host" --lang ru
    # One mesh rule for every analysis that sizes or checks a pair, both languages.
    demo_step dwg gearpairs.trmdoc gearpairs.trms \
        "a spur design of ratio 0,5 refused and one of equal wheels checked and taken; a pinion cut at its root by the gear's tips and straight bevel teeth whose equivalent spur gears interfere, each refused naming which wheel cuts which and taken once edited; straight bevel teeth pointed at their end advised without a cutter head"
    demo_step inventor gearpairs_ru.trmdoc gearpairs_ru.trms \
        "the same in a Russian session on the Inventor-type host, each refusal in Russian" --lang ru
    demo_typed dwg gearcutterheadgrid.trmdoc gearcutterheadgrid.txt \
        "a bevel gear part's cutter head typed in the property grid under form II at 35 degrees: 38 mm, and a ring widened under 40 mm, refused naming the least head the pair takes; 39,7 mm taken"
    demo_typed dwg gearshiftgrid.trmdoc gearshiftgrid.txt \
        "a bevel gear part's shifts typed in the property grid under form II and a head of 40 mm: x 0,5 and x2 -0,5 refused naming the heads they need (47,4 and 41,5 mm on); taken under 47,4 mm, moved and the move undone"
    demo_typed dwg gearpairgrid.trmdoc gearpairgrid.txt \
        "a bevel gear part's shifts of 2 and a ring of 200 mm typed in the property grid under form II: no head cuts those pairs, refused in the geometry analysis's words (no dedendum, past the apex); moved and the move undone"
    demo_typed inventor gearpairgrid.trmdoc gearpairgridreopen_ru.txt \
        "the same document opened again in a Russian session: shifts of -2 and 200 mm refused in Russian, a head of 50 mm taken" --lang ru
    demo_typed dwg gearformgrid.trmdoc gearformgrid.txt \
        "a bevel gear part's form II typed in the property grid on straight teeth: refused in the part dialog's words, the part keeping form I; taken at 35 degrees, and the angle typed back to 0 refused alike"
    demo_typed dwg gearformcode.trmdoc gearformcode.txt \
        "a bevel gear part's form code 3, which is no form, typed in the property grid: refused naming the codes 1, 2 and 4 on straight teeth and at 35 degrees, the part keeping form I; form II taken at 35 degrees"
    demo_typed dwg gearformcode.trmdoc gearformcodereopen_ru.txt \
        "the same document opened again in a Russian session: form II kept, the code 3 refused in Russian" --lang ru
    # A stored form code the bevel part's dialog cannot show is named before OK replaces it.
    cp "$top/data/examples/gearformstored.trmdoc" "$dir/gearformstored.trmdoc"
    demo_step dwg gearformstored.trmdoc gearformstored.trms \
        "a bevel gear part stored with the form code 3: its dialog's OK names the code and asks; \"no\" keeps the dialog open, \"yes\" stores form I; undone, the code 3 is back"
    cp "$top/data/examples/gearformstored.trmdoc" "$dir/gearformstored_ru.trmdoc"
    demo_step inventor gearformstored_ru.trmdoc gearformstored_ru.trms \
        "the same stored code in a Russian session on the Inventor-type host: an untouched OK asked in Russian, form III chosen replaces the code" --lang ru
    # A part on the gear side stays the gear when its dialog is OK'd untouched, reopened too.
    demo_step dwg gearside.trmdoc gearside.trms \
        "a spur and a bevel gear part on the gear side, each dialog OK'd with nothing touched and no analysis: both stay the gear, rPinion 0"
    demo_step inventor gearside.trmdoc gearsidereopen_ru.trms \
        "the same document opened again in a Russian session on the Inventor-type host, both dialogs OK'd again: still the gear" --lang ru
    # A spur part takes its design's pair whole; the document reopened on the other host kind in Russian.
    demo_step dwg gearpartdesign.trmdoc gearpartdesign.trms \
        "a slow spur drive designed and a spur gear part taking its pinion: the part's own shift is the design's 0,299 beside the mate's -0,299"
    demo_step inventor gearpartdesign.trmdoc gearpartdesignreopen_ru.trms \
        "the same document opened again in a Russian session on the Inventor-type host: the part holds the pair, and the spur check of it passes" --lang ru
    # Spiral bevel teeth judged at their lower active point as straight teeth and spur pairs are.
    demo_step dwg gearspiral.trmdoc gearspiral.trms \
        "a spiral bevel pinion of 6 teeth shifted by -0,5: the gear's tips cut into its roots on the equivalent spur gears, refused naming the wheels; shifted by 0,5 it passes"
    demo_step inventor gearspiral_ru.trmdoc gearspiral_ru.trms \
        "the same in a Russian session on the Inventor-type host" --lang ru
    # A refusal's advice names what the dialog it is met in has.
    demo_step dwg gearadvice.trmdoc gearadvice.trms \
        "a spur design refused for a pinion of one tooth advised on its ratio, torque and materials, not more teeth, and one whose gear's common normal spans one tooth advised on its shifts, ratio or torque; the spur check refused for interference advised on teeth and shifts; each taken once edited"
    demo_step inventor gearadvice_ru.trmdoc gearadvice_ru.trms \
        "the same in a Russian session on the Inventor-type host" --lang ru
    # A cutter head too small for a spiral bevel pair is named with the least the pair takes.
    demo_step dwg gearcutterhead.trmdoc gearcutterhead.trms \
        "a spiral bevel pair of 12 and 40 teeth cut with a head of 40 mm: refused naming the heads the pair takes, from 60,7 mm on; 60,6 mm refused alike, 60,7 mm taken"
    demo_step inventor gearcutterhead_ru.trmdoc gearcutterhead_ru.trms \
        "the same in a Russian session on the Inventor-type host" --lang ru
    # The heads a spiral bevel pair takes are those its whole calculation passes: named as a range.
    demo_step dwg gearcutterheadrange.trmdoc gearcutterheadrange.trms \
        "spiral bevel pairs cut with heads outside the range each takes (a head once named as the least, a head past the inner end's limit): refused naming the range with advice by the side, and taken at its ends"
    demo_step inventor gearcutterheadrange_ru.trmdoc gearcutterheadrange_ru.trms \
        "the same in a Russian session on the Inventor-type host" --lang ru
    # Every run of cutter heads a spiral bevel pair takes is named, and a pair that takes none.
    demo_step dwg gearcutterheadruns.trmdoc gearcutterheadruns.trms \
        "a spiral bevel pair 10/11 that takes heads from 10,1 to 13,7 mm or from 20,5 mm up: 16 and 14 mm refused naming both runs, 8 mm advised a larger head, 13,7 and 20,5 mm taken; a pair 8/9 that takes no head refused so"
    demo_step inventor gearcutterheadruns_ru.trmdoc gearcutterheadruns_ru.trms \
        "the same in a Russian session on the Inventor-type host" --lang ru
    # A part whose analysis the wizard changed under its cancelled dialog is told so.
    demo_step dwg gearpartoutofstep.trmdoc gearpartoutofstep.trms \
        "a linked bevel part's analysis changed by the wizard to one-side finishing and a head of 70 mm, the part's dialog cancelled: the part told its head of 55 mm is no longer taken, and kept"
    demo_step inventor gearpartoutofstep.trmdoc gearpartoutofstepreopen_ru.trms \
        "the same document opened again in a Russian session on the Inventor-type host: the head named as read, and the dialog's OK taking the analysis's 70 mm" --lang ru
    # Every part linked to the analysis the wizard changed is told so, not only the dialog's own.
    demo_step dwg gearpartsoutofstep.trmdoc gearpartsoutofstep.trms \
        "two bevel parts linked to one analysis, heads of 55 and 56 mm; the wizard from the pinion's cancelled dialog changes the analysis to one-side finishing: both parts named by their numbers, and kept"
    demo_step inventor gearpartsoutofstep_ru.trmdoc gearpartsoutofstep_ru.trms \
        "the same path in a Russian session on the Inventor-type host: both parts named in Russian" --lang ru
    demo_step inventor gearpartsoutofstep.trmdoc gearpartsoutofstepreopen_ru.trms \
        "the same document opened again in a Russian session on the Inventor-type host: both heads named as read, the gear's dialog's OK undone" --lang ru
    # A part whose analysis is erased is told which values it no longer takes.
    demo_step dwg gearanalysiserased.trmdoc gearanalysiserased.trms \
        "a bevel part linked to a two-side analysis holding a head of 55 mm, the analysis erased: the part told one-side finishing takes 66,6 mm on, kept through the erase's undo and redo; 70 mm taken"
    demo_step inventor gearanalysiserased.trmdoc gearanalysiserasedreopen_ru.trms \
        "the same document opened again in a Russian session on the Inventor-type host: 70 mm read without a word, 55 mm refused naming 66,6 mm" --lang ru
    # A circular bevel part of no analysis is cut with its own standard contour.
    demo_step dwg gearpartclearance.trmdoc gearpartclearance.trms \
        "a circular bevel part of no analysis, 20/40 at 35 degrees, shifts 1 and 0: a head of 2000 mm taken, as the geometry analysis of the same inputs takes it, 60 mm refused naming 65,7 mm"
    demo_step inventor gearpartclearance.trmdoc gearpartclearancereopen_ru.trms \
        "the same document opened again in a Russian session on the Inventor-type host: 1900 mm taken, 60 mm refused naming 65,7 mm" --lang ru
    # A window of heads narrower than the scan's step is found and named.
    demo_step dwg gearcutterheadnarrow.trmdoc gearcutterheadnarrow.trms \
        "a spiral bevel pair 8/16 that takes heads of about 9,87 to 9,96 mm only: 20 mm refused naming 9,9 mm, which is taken"
    demo_step inventor gearcutterheadnarrow_ru.trmdoc gearcutterheadnarrow_ru.trms \
        "the same in a Russian session on the Inventor-type host" --lang ru
    # A bevel part linked to a geometry analysis judges its cutter head as that analysis cuts.
    demo_step dwg gearcutterheadlinked.trmdoc gearcutterheadlinked.trms \
        "a bevel part taken from an analysis finished on both sides (heads from 54,1 mm): its head of 54,1 mm and the grid's 55 mm taken, where one-side finishing takes 66,6 mm; a part of no analysis refused 54,1 mm naming 66,6 mm"
    demo_step inventor gearcutterheadlinked.trmdoc gearcutterheadlinkedreopen_ru.trms \
        "the same document opened again in a Russian session on the Inventor-type host: read without a word, the linked part's dialog and a head of 60 mm taken, the other part refusing 60 mm" --lang ru
    # A gear part taken from an analysis stays linked to it, reopened on the other host kind too.
    demo_step dwg gearpartlink.trmdoc gearpartlink.trms \
        "a slow spur drive designed and a new spur gear part taking its pinion: OK links the part to the design"
    demo_step inventor gearpartlink.trmdoc gearpartlinkreopen_ru.trms \
        "the same document opened again in a Russian session on the Inventor-type host: the part's dialog opens on its design, whose ratio changed through the wizard the part follows: 9 teeth beside 23" --lang ru
    # A bevel ring is judged at both ends, and one too wide for its cone is refused naming its width.
    demo_step dwg gearwidering.trmdoc gearwidering.trms \
        "straight bevel teeth 6/6 whose gear cuts the pinion's roots at the outer end, refused on rings of 10,2 and 11,5 mm alike; 20/40 on a ring of 85 mm, 95% of its cone distance, refused naming the width, taken on 25 mm"
    demo_step inventor gearwidering_ru.trmdoc gearwidering_ru.trms \
        "circular bevel teeth 12/40 on a ring of 130 mm, whose inner end leaves no spiral, refused naming the width in a Russian session on the Inventor-type host; taken on 23 mm" --lang ru
    # A contact ratio under 1 for shifts below 0 is advised shifts nearer 0.
    demo_step dwg gearcontactadvice.trmdoc gearcontactadvice.trms \
        "spiral bevel teeth 9/19 at 45 degrees shifted by -0.34 and -0.32: refused for the contact ratio, advised shifts nearer 0; taken unshifted"
    demo_step inventor gearcontactadvice_ru.trmdoc gearcontactadvice_ru.trms \
        "straight stub bevel teeth 14/15 shifted by -0,5: the contact ratio 0,498 said with a comma, shifts nearer 0 advised; taken unshifted" --lang ru
    # A short contact is advised the way of the shifts that raises it.
    demo_step dwg gearcontactshifts.trmdoc gearcontactshifts.trms \
        "spiral stub teeth 9/19 shifted -0.2/+0.2: refused for a contact ratio of 0.963524, advised shifts further from 0 (unshifted gives less); taken with the standard contour"
    demo_step inventor gearcontactshifts_ru.trmdoc gearcontactshifts_ru.trms \
        "the same in a Russian session on the Inventor-type host, the ratio said with a comma" --lang ru
    # A ring is judged at its inner end as at its outer end: what fails there names the width.
    demo_step dwg gearwideinner.trmdoc gearwideinner.trms \
        "straight bevel teeth 20/40 on rings of 80 and 89,44 mm refused naming the width and the tips below their pitch cones at the inner end; circular 12/40 cut as form I on 145 and 160 mm refused naming the width, not the cutter head; taken on 25 and 23 mm"
    demo_step inventor gearwideinner_ru.trmdoc gearwideinner_ru.trms \
        "the same in a Russian session on the Inventor-type host, numbers typed and said with commas" --lang ru
    # A short contact is advised on what the inputs have: unshifted stub teeth, a larger addendum.
    demo_step dwg gearcontactaddendum.trmdoc gearcontactaddendum.trms \
        "unshifted circular stub teeth 9/19 at 45 degrees, addendum coefficient 0.6: advised a larger addendum coefficient or more teeth, not shifts nearer 0; taken with the standard contour"
    demo_step inventor gearcontactaddendum_ru.trmdoc gearcontactaddendum_ru.trms \
        "unshifted straight stub teeth 14/15, addendum coefficient 0,6, in Russian: advised a larger addendum coefficient; taken at 0,8" --lang ru
    # A stored fraction of a tooth is named as held, and no cutter head is judged by it.
    cp "$top/data/examples/gearfractionstored.trmdoc" "$dir/gearfractionstored.trmdoc"
    demo_typed inventor gearfractionstored.trmdoc gearfractionstored.txt \
        "a bevel gear part stored with 5.0000001 teeth: named as held, not as 5, no cutter head named; 20 teeth taken"
    cp "$top/data/examples/gearfractionstored.trmdoc" "$dir/gearfractionstored_ru.trmdoc"
    demo_typed dwg gearfractionstored_ru.trmdoc gearfractionstored_ru.txt \
        "the same stored part read in a Russian session on the DWG-type host, its teeth said with a comma" --lang ru
    # The property grid shows a stored fraction of a tooth as held, as the words name it.
    cp "$top/data/examples/gearfractionspur.trmdoc" "$dir/gearfractionspur.trmdoc"
    demo_typed inventor gearfractionspur.trmdoc gearfractionspur.txt \
        "a spur gear part stored with 5.0000001 teeth: the grid shows z = 5.0000001, not 5; 5 typed is taken and shown, undone and typed again"
    cp "$top/data/examples/gearfractionspur.trmdoc" "$dir/gearfractionspur_ru.trmdoc"
    demo_typed dwg gearfractionspur_ru.trmdoc gearfractionspur_ru.txt \
        "the same stored part in a Russian session on the DWG-type host: shown as held, 5 taken" --lang ru
    # A stored pair the analysis refuses is named as it is read in one sentence, in either language.
    cp "$top/data/examples/gearpairstored.trmdoc" "$dir/gearpairstored.trmdoc"
    demo_typed dwg gearpairstored.trmdoc gearpairstored.txt \
        "a bevel gear part stored with shifts of 2: read naming the pair as a clause of one sentence; the shift mended to 0, undone"
    cp "$top/data/examples/gearpairstored.trmdoc" "$dir/gearpairstored_ru.trmdoc"
    demo_typed inventor gearpairstored_ru.trmdoc gearpairstored_ru.txt \
        "the same stored part read in a Russian session on the Inventor-type host: one sentence, the shift mended" --lang ru
    # A value refused in the property grid is quoted as typed, in Russian and on the other host.
    demo_typed dwg gearpartquote.trmdoc gearpartquote_ru.txt \
        "a bevel gear part refusing \"4,0\" teeth, \"45,50\" degrees, a shift of \"1e3\" and the form \"2,0000000001\", each quoted as typed in Russian" --lang ru
    demo_typed inventor gearpartquote.trmdoc gearpartquotereopen.txt \
        "the same document opened on the Inventor-type host in English: \"4.0\" teeth and a width of \"-0.50\" quoted as typed, 25 teeth taken"
    # Two sessions at once on one settings folder, each adding a steel: both steels are stored.
    mkdir -p "$dir/everyone"
    demo_together sharedsteel_a.trmdoc sharedsteel_a.trms sharedsteel_b.trmdoc sharedsteel_b.trms "$dir/shared" \
        "two sessions started together on one settings folder, each adding a steel through the materials list: the database waits for the other's change, and both steels are stored"
    # A materials list held open while another session corrects one steel and deletes another:
    # rows are reached by key.
    mkdir -p "$dir/keyed"
    demo_meanwhile sharedsteel_kept.trmdoc sharedsteel_kept.txt build/demo/gear_steel_shared_open.png \
        sharedsteel_delete.trmdoc sharedsteel_delete.trms "$dir/keyed" \
        "a materials list held open, a steel's properties over it, while another session corrects that steel's core hardness and deletes the first steel: the properties and a cell edit reach the steel its row shows and keep that correction, which the row then shows; the deleted one is refused and leaves the list"
    # Results held open while another session on the same settings folder saves a parameter
    # set; the set saved after it keeps the other's.
    mkdir -p "$dir/sets"
    demo_meanwhile sharedsets_a.trmdoc sharedsets_a.txt build/demo/gear_sets_shared_open.png \
        sharedsets_b.trmdoc sharedsets_b.trms "$dir/sets" \
        "spur results held open while another session saves a bevel parameter set, then a spur set saved: each written over what the settings file holds then, both kept"
    for set in "Spur values of the first session" "Bevel values of the second session"; do
        if ! grep -q -F "$set" "$dir/sets/settings.trm"; then
            echo "demo: the parameter set \"$set\" is missing from the shared settings file" >&2
            exit 1
        fi
    done
    # Two sessions saving sets whose names differ in capitals alone: one set, the last stored.
    mkdir -p "$dir/setscase"
    demo_meanwhile setscase_a.trmdoc setscase_a.txt build/demo/gear_sets_case_open.png \
        setscase_b.trmdoc setscase_b.trms "$dir/setscase" \
        "spur results held open while another session saves a set \"shared\", then a set \"Shared\" saved: one name, so it replaces the other's, said in words"
    if grep -q -F '"shared;' "$dir/setscase/settings.trm" || ! grep -q -F '"Shared;' "$dir/setscase/settings.trm"; then
        echo "demo: the shared settings file should hold the set \"Shared\" alone" >&2
        exit 1
    fi
    # A set deleted here while another session renamed and changed it: the other's change is
    # kept, and the person told.
    mkdir -p "$dir/setsdelete"
    demo_step dwg setsdelete_pre.trmdoc setsdelete_pre.trms \
        "a spur design whose results store a parameter set \"Shared\", which the next two sessions read" --settings "$dir/setsdelete"
    demo_meanwhile setsdelete_a.trmdoc setsdelete_a.txt build/demo/gear_sets_delete_open.png \
        setsdelete_b.trmdoc setsdelete_b.trms "$dir/setsdelete" \
        "spur results held open while another session renames the set \"Shared\" to \"SHARED\" and adds a value, then \"Shared\" deleted here: the other's set kept, said in words"
    if ! grep -q -F '"SHARED;' "$dir/setsdelete/settings.trm"; then
        echo "demo: the shared settings file should keep the other session's set \"SHARED\"" >&2
        exit 1
    fi
    # A set deleted in another session while this one adds a value to it: brought back, said.
    mkdir -p "$dir/setsrestored"
    demo_step dwg setsrestored_pre.trmdoc setsdelete_pre.trms \
        "a spur design whose results store a parameter set \"Shared\", which the next two sessions read" --settings "$dir/setsrestored"
    demo_meanwhile setsrestored_a.trmdoc setsrestored_a.txt build/demo/gear_sets_restored_open.png \
        setsrestored_b.trmdoc setsrestored_b.trms "$dir/setsrestored" \
        "spur results held open while another session deletes the set \"Shared\", then a value added to \"Shared\" here: the set brought back, said in words"
    if ! grep -q -F '"Shared;' "$dir/setsrestored/settings.trm"; then
        echo "demo: the shared settings file should hold the set \"Shared\" this session brought back" >&2
        exit 1
    fi
    # A copy of that database made read-only (mode 444) in a settings folder of its own.
    mkdir -p "$dir/readonlydb"
    cp "$dir/shared/platform.db" "$dir/readonlydb/platform.db"
    chmod 444 "$dir/readonlydb/platform.db"
    demo_step dwg dbreadonly.trmdoc dbreadonly.trms \
        "a settings folder whose database is read-only: said at the start, and a steel added in the materials list refused in words" \
        --settings "$dir/readonlydb"
    # Two templates stored in a settings folder of its own; one cut short, the database made
    # read-only (mode 444).
    mkdir -p "$dir/templatedb"
    demo_step inventor templatekept.trmdoc templatekept.trms \
        "two of a person's templates stored in a settings folder of its own" --settings "$dir/templatedb"
    python3 -c 'import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("update elements set value = substr(value, 1, 200) where name = ?", ("Cut",))
db.commit()' "$dir/templatedb/platform.db"
    chmod 444 "$dir/templatedb/platform.db"
    demo_step inventor templatereadonly.trmdoc templatereadonly.trms \
        "a template cut short cannot be edited and says so; a template the read-only database did not delete stays listed" \
        --settings "$dir/templatedb"
    # A settings folder whose database is cut short: refused at the start, the seed stands in.
    mkdir -p "$dir/refuseddb"
    head -c $(($(stat -c %s "$dir/shared/platform.db") / 3)) "$dir/shared/platform.db" >"$dir/refuseddb/platform.db"
    demo_step dwg dbrefused.trmdoc dbrefused.trms \
        "a settings folder whose database is cut short: refused at the start, and a steel added in the materials list refused in words that say why" \
        --settings "$dir/refuseddb"
    # A settings folder named by a file: said once at the start, the database's loss with it.
    mkdir -p "$dir/asfile"
    echo "not a folder" >"$dir/asfile/settings"
    demo_step dwg settingsfile.trmdoc dbrefused.trms \
        "a settings folder that is a file: one line at the start says that nothing is kept and the seed stands in for the database, and a steel added in the materials list is refused in words" \
        --settings "$dir/asfile/settings"
    # A copy of that database that another program holds locked: from before a session starts,
    # then from the middle of another one.
    mkdir -p "$dir/busydb"
    cp "$dir/shared/platform.db" "$dir/busydb/platform.db"
    demo_database_held "$dir/busydb" dbbusy.trms dbbusytyped.txt build/demo/gear_db_busy_open.png \
        build/demo/gear_db_busy_refused.png \
        "a settings folder whose database another program holds locked: after a wait of 5 seconds the session says the database is busy, a steel added in the materials list is refused in words that say why, and an analysis started again while it is held says it too"
    # The bending-machine data are temporary files: they stay in the system's temporary folder,
    # where the session names them as it opens them.
    demo_step dwg example.trmdoc demo.trms \
        "gears, 2D pipes, bending data, the specification's exports and a node inserted into a pipe (DWG-type host)" \
        "$@"
    demo_step dwg pipetyped.trmdoc pipetyped.trms \
        "typed values that are no finite number, a length shorter than the least straight and a turn of whole turns refused and asked again, a turn of ten whole turns and more, a length the 2D dialog cannot give refused with its reason, a double click given up, the least bend radius taken with a fraction"
    demo_typed dwg pipevalues.trmdoc pipevalues.txt \
        "sizes typed in the property grid that no pipe has, a wall that leaves no bore, a cone narrower than its pipe and a diameter its bend is too tight for: each refused in words, the pipe keeping its own"
    demo_typed dwg pipevalues.trmdoc pipevalues_ru.txt \
        "a pipe's wall as wide as half its diameter refused in a Russian session" --lang ru
    # A shipped document whose pipe's diameter is no number, played on a copy.
    cp "$top/data/examples/pipenandiameter.trmdoc" "$dir/pipenandiameter.trmdoc"
    demo_refused dwg pipenandiameter.trmdoc pipenandiameter.trms \
        "a pipe whose diameter is no number: the bending export says so and writes nothing, the 2D dialog names the cause"
    # A shipped document whose DWG-type pipe was lifted off the drawing's plane, played on a copy.
    cp "$top/data/examples/pipelifted.trmdoc" "$dir/pipelifted.trmdoc"
    demo_step dwg pipelifted.trmdoc pipelifted.trms \
        "a DWG-type pipe saved off the drawing's plane: the check names it and the height as the document is opened"
    # The same document's pipe taken back onto the plane by the move that lands it there.
    cp "$top/data/examples/pipelifted.trmdoc" "$dir/pipeliftedback.trmdoc"
    demo_step dwg pipeliftedback.trmdoc pipeliftedback.trms \
        "the DWG-type pipe saved off the drawing's plane moved back onto it: its length kept, the check whole after the move, its undo giving the pipe back as it was opened"
    # A copy of that pipe along the plane would start one more pipe off it: refused in words.
    cp "$top/data/examples/pipelifted.trmdoc" "$dir/pipeliftedadvice.trmdoc"
    demo_refused dwg pipeliftedadvice.trmdoc pipeliftedadvice.trms \
        "the DWG-type pipe saved off the drawing's plane moved along Z by too little: refused, the box advising the move that lands it on the plane"
    cp "$top/data/examples/pipelifted.trmdoc" "$dir/pipeliftedcopy.trmdoc"
    demo_refused dwg pipeliftedcopy.trmdoc pipeliftedcopy.trms \
        "the DWG-type pipe saved off the drawing's plane copied along it: the copy not made, the box naming the height and asking to move the pipe onto the plane first"
    cp "$top/data/examples/pipelifted.trmdoc" "$dir/pipeliftedinplane.trmdoc"
    demo_refused dwg pipeliftedinplane.trmdoc pipeliftedinplane.trms \
        "the DWG-type pipe saved off the drawing's plane moved within it: refused, its shape and length kept, the box advising the move that lands it on the plane first"
    demo_step dwg insnodemove.trmdoc insnodemove.trms \
        "a node cut into a straight pipe moved along the straight's axis: the straight takes the length, the pipe at its other port follows; undone, moved again"
    cp "$dir/insnodemove.trmdoc" "$dir/insnoderefused.trmdoc"
    demo_refused dwg insnoderefused.trmdoc insnoderefused.trms \
        "a second node on the pipe the first one ends: the rest could not reach the first angle, refused in words, its line failed, nothing left changed"
    demo_step dwg insnodedistance.trmdoc insnodedistance.trms \
        "a node 1234567.5 along a long pipe: the distance box offers the pick in full and OK keeps it"
    demo_typed dwg insnodemove.trmdoc insnodemoveacross.txt \
        "the node moved across the straight's axis at the terminal: refused in the words of its box, on the failed line too; then along it"
    # A shipped document whose pipe's first bend does not run from its start to its end, on a copy.
    cp "$top/data/examples/pipebendbroken.trmdoc" "$dir/pipebendbroken.trmdoc"
    demo_step dwg pipebendbroken.trmdoc pipebendbroken.trms \
        "a pipe whose first bend an older build left broken: the check names the bend as the document is opened"
    # A copy of that pipe would carry its broken bend: refused in words naming the bend.
    cp "$top/data/examples/pipebendbroken.trmdoc" "$dir/pipebendbrokencopy.trmdoc"
    demo_refused dwg pipebendbrokencopy.trmdoc pipebendbrokencopy.trms \
        "the pipe whose first bend is broken copied: the copy not made, the box naming the bend, its ends, radius and centre"
    # The same document with a diameter of 0, a size no pipe has, played on a copy.
    cp "$top/data/examples/pipezerodiameter.trmdoc" "$dir/pipezerodiameter.trmdoc"
    demo_refused dwg pipezerodiameter.trmdoc pipezerodiameter.trms \
        "a pipe whose diameter is 0: the bending export names the value and writes nothing, the 2D dialog stores nothing and says why"
    # The same document with its diameter whole and its wall no number, played on a copy.
    cp "$top/data/examples/pipenanwall.trmdoc" "$dir/pipenanwall.trmdoc"
    demo_step dwg pipenanwall.trmdoc pipenanwall.trms \
        "a pipe whose wall is no number: OK in the 2D dialog names the wall as why its path cannot be stored"
    cp "$top/data/examples/pipezerodiameter.trmdoc" "$dir/pipezerodiametermoved.trmdoc"
    demo_typed dwg pipezerodiametermoved.trmdoc pipezerodiametertyped.txt \
        "the pipe whose diameter is 0 moved and dragged at the terminal: each refusal names the diameter; typed as 16, the pipe moves"
    # A shipped document whose pipe's path record holds a bend radius that is no number, on a copy.
    cp "$top/data/examples/piperecorddamaged.trmdoc" "$dir/piperecorddamaged.trmdoc"
    demo_typed dwg piperecorddamaged.trmdoc piperecorddamaged.txt \
        "a pipe whose path record is damaged: the bending export, a double click and the pipe command name it and write nothing"
    demo_step dwg pipechains.trmdoc pipechains.trms \
        "pipes joined to a port raised above the drawing's plane and to one looking up its normal: the raised end chain and the riser (DWG-type host)"
    # The angles of the same document moved, on a copy: the pipes' end chains follow their ports.
    cp "$dir/pipechains.trmdoc" "$dir/pipechainsangle.trmdoc"
    demo_step dwg pipechainsangle.trmdoc pipechainsangle.trms \
        "the raised angle moved across its port's axis, undone and moved again, the upright one moved along the plane: each joined pipe's end chain and bends refitted whole"
    # A grip of a pipe of the same document dragged where its bends cannot follow, on a copy.
    cp "$dir/pipechains.trmdoc" "$dir/pipegripfar.trmdoc"
    demo_refused dwg pipegripfar.trmdoc pipegripfar.trms \
        "a bent pipe's grip dragged 3000 away: refused in the words of its box, the pipe keeping its path"
    # A free copy of the pipe joined to the raised port moved off the plane, on a copy of the document.
    cp "$dir/pipechains.trmdoc" "$dir/pipechainsmove.trmdoc"
    demo_refused dwg pipechainsmove.trmdoc pipechainsmove.trms \
        "a free copy of the pipe joined to the raised port: moved or copied off the drawing's plane, refused in words and kept as it was; moved within the plane and undone"
    demo_step inventor pipeucs.trmdoc pipeucs.trms \
        "the working frame of both 3D pipe dialogs taken from an angle's port face and a port axis in it, a line out of the face refused"
    demo_step inventor pipetyped3d.trmdoc pipetyped3d.trms \
        "a length that is no number refused in the 3D create dialog, and a double click on the pipe given up with Escape"
    # The same words and limits at every door of a pipe's value, on both kinds of host.
    cp "$dir/pipe3d.trmdoc" "$dir/typedlimits3d.trmdoc"
    demo_step inventor typedlimits3d.trmdoc typedlimits3d.trms \
        "path list cells refused in words naming the value and what it may be, the path kept; an angle of 1e20 degrees taken as 280"
    demo_step dwg typedlimitsdwg.trmdoc typedlimitsdwg.trms \
        "the command line and the 2D dialog refuse empty, 1e12, -5e9 and 1e-400 in the same words; a turn of 1e16 degrees is 280"
    # A pipe's stored end direction and length follow its shape on either kind of host.
    demo_step dwg pipeshape.trmdoc pipeshape.trms \
        "a pipe finished with Enter gives the same bending data from its end before and after its dialog's OK; its length follows a grip, the undo and a joined part moved"
    demo_step inventor pipeshape3d.trmdoc pipeshape3d.trms \
        "the create dialog's bending export lists the three points the pipe has, not the point still being drawn"
    # A pipe's drawing and joins in the document opened again, and its bending data's radius.
    demo_step dwg pipejoined.trmdoc pipejoined.trms \
        "a 2D pipe joined to an angle and one on its own, drawn for the next session"
    demo_step dwg pipejoined.trmdoc pipejoinedreopen.trms \
        "opened again, both pipes are drawn as their paths are; the joined pipe follows the angle's move; each move, drag and radius undone leaves the pipes drawn as before"
    cp "$dir/pipejoined.trmdoc" "$dir/pipejoinedmove.trmdoc"
    demo_refused dwg pipejoinedmove.trmdoc pipejoinedmove.trms \
        "the joined pipe moved alone with the host's move: refused in words, its joined end keeps to the angle's port"
    cp "$dir/pipejoined.trmdoc" "$dir/pipejoinedloop.trmdoc"
    demo_refused dwg pipejoinedloop.trmdoc pipejoinedloop.trms \
        "the angle moved so near its joined pipe that the pipe command could not join it there: refused in words naming the angle and the pipe, nothing moves"
    cp "$dir/pipejoined.trmdoc" "$dir/pipejoinedrefit.trmdoc"
    demo_step dwg pipejoinedrefit.trmdoc pipejoinedrefit.trms \
        "the angle moved along X, then along Y: the joined pipe's last bend is planned by the pipe command's join, the pipe as the command draws it to the angle there; both moves undone"
    cp "$dir/pipejoined.trmdoc" "$dir/pipejoinedrefitshort.trmdoc"
    demo_refused dwg pipejoinedrefitshort.trmdoc pipejoinedrefitshort.trms \
        "the angle moved where the straight between the joined pipe's bends would be shorter than the least straight: refused in words, as the pipe command refuses to draw it, nothing moves"
    cp "$dir/pipejoined.trmdoc" "$dir/pipefittedmove.trmdoc"
    demo_refused dwg pipefittedmove.trmdoc pipefittedmove.trms \
        "the nipple on the joined pipe's end moved alone with the host's move: refused in words, it keeps to the pipe's end"
    cp "$dir/pipejoined.trmdoc" "$dir/pipefitted.trmdoc"
    demo_step dwg pipefitted.trmdoc pipefitted.trms \
        "the angle moved: the pipe's end takes its nipple and nut along; a copied nipple and a copied pipe are free, the copy's grips slide along its straights as the joined pipe's do; the angle erased and undone, the pipe follows it again"
    # The internal-cone kit on the angle's port, which the pipe's end is joined to.
    demo_step dwg pipekits.trmdoc pipekits.trms \
        "an internal-cone pipe joined to an angle: its kit (nipple, ring, sleeve nut) built on the angle's port, each part keeping its own kind"
    cp "$dir/pipekits.trmdoc" "$dir/pipekitsmove.trmdoc"
    demo_refused dwg pipekitsmove.trmdoc pipekitsmove.trms \
        "the kit's ring, then the pipe, moved alone with the host's move: each refused in words, the kit keeps to the pipe's end"
    cp "$dir/pipekits.trmdoc" "$dir/pipekitsfitted.trmdoc"
    demo_step dwg pipekitsfitted.trmdoc pipekitsfitted.trms \
        "the angle moved: the kit on its port goes along and the pipe's end follows the nipple; a copied nipple is free; the angle erased and undone, the kit follows it again"
    # The kits of both kinds losing their nipple to the host's erase, on copies of the documents.
    cp "$dir/pipekits.trmdoc" "$dir/pipekitsnippleerased.trmdoc"
    demo_step dwg pipekitsnippleerased.trmdoc pipekitsnippleerased.trms \
        "the internal-cone nipple erased and undone, then erased: the pipe's end joined to the angle's port it sat on, the ring and nut on that port, all following the angle's move"
    cp "$dir/pipejoined.trmdoc" "$dir/pipefittederased.trmdoc"
    demo_step dwg pipefittederased.trmdoc pipefittederased.trms \
        "the external-cone nipple erased: the pipe stays joined to the angle's port, its nut fitted to the pipe's end, both following the angle's move"
    # A shipped document an older build saved with the kit's parts under the pipe's name, on a copy.
    cp "$top/data/examples/pipekitsold.trmdoc" "$dir/pipekitsold.trmdoc"
    demo_step dwg pipekitsold.trmdoc pipekitsold.trms \
        "a document whose internal-cone kit parts an older build saved under the pipe's name: each read as its own kind again and named in a box; the angle's move takes them along"
    cp "$dir/pipejoined.trmdoc" "$dir/pipejoinedcopy.trmdoc"
    demo_step dwg pipejoinedcopy.trmdoc pipejoinedcopy.trms \
        "the joined pipe's end dragged along the port's axis and undone, then the pipe copied: the copy is free and stays where it is when the angle moves, the pipe follows"
    cp "$dir/pipejoined.trmdoc" "$dir/pipemoveddrawn.trmdoc"
    demo_step dwg pipemoveddrawn.trmdoc pipemoveddrawn.trms \
        "the free pipe moved and copied within the plane: drawn and picked where its path lies; a node cut into it there"
    demo_step inventor pipejoined3d.trmdoc pipejoined3d.trms \
        "a 3D pipe joined to an angle, drawn for the next session"
    demo_step inventor pipejoined3d.trmdoc pipejoined3dreopen.trms \
        "opened again, the 3D pipe follows the angle's move as in the session that drew it; the undo takes it back"
    cp "$dir/pipejoined3d.trmdoc" "$dir/pipejoined3dstart.trmdoc"
    demo_step inventor pipejoined3dstart.trmdoc pipejoined3dstart.trms \
        "the angle at the 3D pipe's start moved out of the plane and then a little back: the start follows it both times; the undo takes the second move back"
    cp "$dir/pipejoined3d.trmdoc" "$dir/pipejoined3dback.trmdoc"
    demo_step inventor pipejoined3dback.trmdoc pipejoined3dback.trms \
        "the angle at the 3D pipe's end moved 200 away and 200 back: the pipe comes back as it was drawn; the undo takes the move back out"
    cp "$dir/pipejoined.trmdoc" "$dir/insnodeoutline.trmdoc"
    demo_refused inventor insnodeoutline.trmdoc insnodeoutline.trms \
        "a node asked for on a line of a pipe's outline, off its axis: refused in words before anything changes, its line failed quoting them, no angle left behind"
    cp "$dir/pipejoined.trmdoc" "$dir/insnodebend.trmdoc"
    demo_refused dwg insnodebend.trmdoc insnodebend.trms \
        "a node asked for on a pipe's bend: refused in words at the pick, a node goes on a straight; its line failed quoting them"
    cp "$dir/pipejoined.trmdoc" "$dir/insnodeinventor.trmdoc"
    demo_step inventor insnodeinventor.trmdoc insnodeinventor.trms \
        "a node inserted on the axis of the 2D pipe on the Inventor-type host: both pipes of the cut drawn as their paths"
    cp "$dir/pipejoined.trmdoc" "$dir/insnodebent.trmdoc"
    demo_step dwg insnodebent.trmdoc insnodebent.trms \
        "a node whose second pipe has bends and a free far end moved along the first pipe: the bent pipe follows the port whole; undone"
    cp "$dir/pipejoined.trmdoc" "$dir/insnodekit.trmdoc"
    demo_step dwg insnodekit.trmdoc insnodekit.trms \
        "a node cut into the pipe with a nipple and a nut at its joined end: they pass to the pipe that holds that end, and follow the angle's move"
    cp "$dir/pipejoined3d.trmdoc" "$dir/insnode3djoined.trmdoc"
    demo_step inventor insnode3djoined.trmdoc insnode3djoined.trms \
        "a node cut into the 3D pipe joined at both ends: the second pipe is joined to the node and to the angle, and follows the node's move; undone"
    cp "$dir/pipejoined3d.trmdoc" "$dir/pipegripinventor.trmdoc"
    demo_refused inventor pipegripinventor.trmdoc pipegripinventor.trms \
        "a grip of the pipe drawn on the Inventor-type host dragged: refused in words, its path is edited in its dialog, nothing moves"
    cp "$dir/pipejoined3d.trmdoc" "$dir/pipejoined3dmove.trmdoc"
    demo_refused inventor pipejoined3dmove.trmdoc pipejoined3dmove.trms \
        "the 3D pipe joined at both ends moved alone with the host's move: refused in words naming both angles, it keeps its place"
    demo_step dwg pipebendaxis.trmdoc pipebendaxis.trms \
        "bending data whose radius column gives each bend's radius at the pipe's axis, 40 at the least radius and 68 for 60 typed, in both formats and destinations"
    demo_step dwg pipebendaxis.trmdoc pipebendaxisreopen.trms \
        "the same radii in the bending data of the pipes opened again"
    # Each kind of host's pipe opened on the other kind: copies of the two documents above.
    cp "$dir/pipetyped.trmdoc" "$dir/pipeotherhost_dwg.trmdoc"
    demo_step inventor pipeotherhost_dwg.trmdoc pipeotherhost.trms \
        "a pipe drawn on a DWG-type host opened on an Inventor-type one: a double click and the pipe command say its path is the other host's and open nothing"
    cp "$dir/pipetyped3d.trmdoc" "$dir/pipeotherhost_inv.trmdoc"
    demo_step dwg pipeotherhost_inv.trmdoc pipeotherhost.trms \
        "a pipe drawn on an Inventor-type host opened on a DWG-type one: the same, and the pipe keeps its length"
    # A part joined to a pipe of the other kind of host, moved there: copies of the joined documents.
    cp "$dir/pipejoined.trmdoc" "$dir/pipejoinedotherhost_dwg.trmdoc"
    demo_refused inventor pipejoinedotherhost_dwg.trmdoc pipejoinedotherhost.trms \
        "the angle of a pipe drawn on a DWG-type host moved on an Inventor-type one: refused in words naming the pipe, nothing moves"
    cp "$dir/pipejoined.trmdoc" "$dir/pipegripotherhost.trmdoc"
    demo_refused inventor pipegripotherhost.trmdoc pipegripotherhost.trms \
        "the pipes drawn on a DWG-type host drawn as their paths on an Inventor-type one, a grip's drag there refused in words, nothing moves"
    cp "$dir/pipejoined.trmdoc" "$dir/pipeliftotherhost.trmdoc"
    demo_refused inventor pipeliftotherhost.trmdoc pipeliftotherhost.trms \
        "a pipe drawn on a DWG-type host lifted off the drawing's plane on an Inventor-type one: refused in words naming the pipe and the height, nothing moves"
    cp "$dir/pipejoined3d.trmdoc" "$dir/pipejoinedotherhost_inv.trmdoc"
    demo_refused dwg pipejoinedotherhost_inv.trmdoc pipejoinedotherhost.trms \
        "the angle of a pipe drawn on an Inventor-type host moved on a DWG-type one: refused in words naming the pipe, nothing moves"
    demo_step inventor cuttingin.trmdoc cuttingin.trms \
        "a tube cutting-in tried on a weld-joint route with its tool and from a point's menu: no host service cuts it in, the document lists the same objects before and after"
    demo_step dwg pipeoptions.trmdoc pipeoptions.trms \
        "pipe options typed in the platform's options: the next pipe keeps to the raised least straight and bend radius; refused text heights keep the value held"
    demo_typed dwg mistakes.trmdoc mistakes.txt \
        "options typed wrong at the terminal refused as failed commands in words that name the value and what was wanted, the value held kept; then typed right and taken"
    # A refused value is a failed line: the script saves nothing.
    cp "$dir/mistakes.trmdoc" "$dir/refusedline.trmdoc"
    demo_refused dwg refusedline.trmdoc refusedline.trms \
        "a part placed, then a value refused: the script names the refused line, saves nothing and ends with 1"
    # A command mistyped on the last line is found before anything plays.
    cp "$dir/mistakes.trmdoc" "$dir/mistypedlast.trmdoc"
    demo_refused dwg mistypedlast.trmdoc mistypedlast.trms \
        "a part placed, then \"undoo\" on the last line: found before anything plays and named with \"undo\", the part not placed, nothing saved"
    # A window the script names that is gone is said, as an unanswered message box is.
    cp "$dir/groupbcounts.trmdoc" "$dir/windowgone.trmdoc"
    demo_refused inventor windowgone.trmdoc windowgone.trms \
        "the style editor cancelled, a message box left unanswered, then a block for a window that is not open: each said with its line, nothing saved"
    demo_typed dwg gearpicture.trmdoc gearpicture.txt \
        "a picture of a drawing holding only a gear part: nothing to draw, said so; a pipe part placed beside it, and the picture is written"
    demo_typed dwg typed.trmdoc typedmistakes.txt \
        "commands typed wrong at the terminal refused in words, one by one, the session going on; the two parts placed around them saved"
    demo_typed dwg typedrefusals.trmdoc typedrefusals.txt \
        "commands typed at the terminal that the DWG-type host lacks or that lack their argument refused on standard error with the reason, a mistyped line and an analysis named with a word past its name too; the part placed first saved"
    demo_step dwg undocancelled.trmdoc undocancelled.trms \
        "undo after a pipe edit whose dialog was cancelled: the cancelled edit changed nothing, so undo takes back the pipe before it"
    demo_step dwg undogrid.trmdoc undogrid.trms \
        "undo after a bend radius typed into the property grid takes back that edit; the pipe stays"
    # A folder of its own, so that the first workbook export meets no file and the next ones do.
    mkdir -p "$dir/workbooks"
    TRM_DOCUMENTS_DIR="$dir/workbooks" demo_step dwg workbookreplace.trmdoc workbookreplace.trms \
        "a workbook export that meets a file of its name asks first: No keeps the file, Yes replaces it"
    chmod a-w "$dir/workbooks/spc_simple1.xlsx"
    TRM_DOCUMENTS_DIR="$dir/workbooks" demo_step dwg workbookreplace.trmdoc workbookreadonly.trms \
        "a Russian session's workbook export onto a read-only file says why in Russian" --lang ru
    chmod u+w "$dir/workbooks/spc_simple1.xlsx"
    mkdir -p "$dir/exportundo" "$dir/answers"
    TRM_DOCUMENTS_DIR="$dir/exportundo" demo_step dwg exportundo.trmdoc exportundo.trms \
        "undo after a workbook export answered No and a cancelled DBF export takes back the part placed before them; a table export whose sheet place is escaped leaves no table and no undo step"
    TRM_DOCUMENTS_DIR="$dir/answers" demo_typed dwg typedanswers.trmdoc typedanswers.txt \
        "a parameter no plug-in reads refused by its id, values by the kind and range they take (switches 0 or 1, colours also in hexadecimal), a parameter without editor named; a command typed into the export's question or file choice not run, asked again"
    demo_typed dwg typedrussian.trmdoc typedrussian.txt \
        "refusals of the host and of the script reader in a Russian session, in Russian" --lang ru
    demo_typed dwg typedrussianlines.trmdoc typedrussianlines.txt \
        "every kind of line the script reader refuses, typed in a Russian session: each refused in Russian and asked again" --lang ru

    echo "== gear dialogs played: the spur and bevel gear part dialogs, the spur, straight and circular bevel table dialogs, the spur design, spur check, bevel geometry and bevel strength input dialogs, the centre-distance conflict, the scheme palette, the results with a parameter set and the single parameter editor, the materials list, the material properties and the recommended values; a wheel's steel corrected in the materials list and refused numbers, numbers past the ranges of wheels, steels and shafts refused by name, and a materials list that reaches its steels by key while another session deletes one"
    list_outputs "$dir/.demo-start"
}
