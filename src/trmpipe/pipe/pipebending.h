// Bending-machine data of one pipe: the straights of its point path with the bending-plane
// rotations and bend angles, and the workbook writer of the export (an ADO table of the Excel
// driver). The export itself is CManipulationTools::ExportBendingData (pipebending.cpp).
#pragma once

#include "pipeexdata.h"
#include "trmgeometry.h"

// One straight of a path: its length between the tangent points of its bends, its direction,
// the normal of the bending plane at its end, the rotation of that plane against the previous
// straight's and the angle in the plane to the next straight (both in degrees).
struct BendStraight {
    double length;
    TmGeVector3d direction;
    TmGeVector3d planeNormal;
    double planeRotation;
    double bendAngle;

    BendStraight();
    BendStraight(const BendStraight& other) = default;
    BendStraight& operator=(const BendStraight& other);
};

// The straights of a point-and-radius path and the developed length of its axis (`sum`).
void BuildBendStraights(const TrmArray<TmPathPointM1>& path, TrmArray<BendStraight>& straights, double& sum);

// The value of a path point's radius column: the point's bend radius, 0 where the path does not
// bend. The path's radius is the radius at the pipe's axis that the pipe is built with and the
// table's lengths are measured on, so it is written as it is, with no half diameter added.
double BendRadiusColumn(double radius);

// A table of a new workbook written through the module's ADO connection. Names and values are
// quoted as SQL literals and identifiers, so no text changes what a statement does.
class MsdbTable {
public:
    ~MsdbTable();

    HRESULT Open(LPCWSTR path);
    HRESULT CreateTable(LPCWSTR name, const TrmArray<TrmStringW>& columns);
    HRESULT InsertRow(const TrmArray<TrmStringW>& values);
    HRESULT Close();

    INT connected = 0;
    INT columnCount = 0;
    TrmStringW tableName;
    TrmArray<TrmStringW> columns;

private:
    HRESULT Execute(const TrmStringW& statement);
    bool m_comStarted = false;
};

// True when an installed ODBC driver's name contains "Excel"; `name` receives it.
bool FindExcelDriver(TrmStringW& name);

// The login of the workbook connection: the setting "BendExportUser" of the section
// "TRM_TRMPipe", "Admin" when none is set.
TrmStringW BendExportUser();
