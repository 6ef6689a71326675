// The host's 3D services: `gp3dServer` (temporary graphics registered with the 3D view, host
// objects by id) and `gp3dSite` (the services of the host's solid modelling: the generated
// bodies of route objects, the 3D sketch gate, 3D images of bodies of revolution and tube
// pieces, the read-only check of a part).
//
// 3D images (`Tm3dImages`) are triangle meshes; a body of revolution turns a closed profile
// about an axis in steps no coarser than the chord tolerance asks (8 to 96 steps around), and
// a sectional view keeps the half on the positive side of the profile's plane only. A tube
// piece is the ring section (outer radius, wall) turned about its axis segment, each end moved
// along the axis onto its cut plane.
//
// Every call is logged under the source "3d". The route bodies and sketches are answered on
// the Inventor-type host only, as there.
#pragma once

#include <vector>

#include "tmtyp/objbase.h"
#include "tmtyp/sketchgate.h"
#include "trmgeometry.h"
#include "win/types.h"

// Triangles of a 3D image, with the colour they are drawn in.
class Tm3dImages {
public:
    Tm3dImages() = default;
    // An image to be made from the profile (the polylines of the array).
    explicit Tm3dImages(const trmGeomEntArray& profile) : m_profile(profile) {}

    const trmGeomEntArray& profile() const { return m_profile; }
    INT triangleCount() const { return static_cast<INT>(m_triangles.size()); }
    const ThreePointBlock& triangleAt(INT index) const { return m_triangles[index]; }
    UINT colour() const { return m_colour; }
    void setColour(UINT colour) { m_colour = colour; }
    void addTriangle(const TmGePoint3d& a, const TmGePoint3d& b, const TmGePoint3d& c);
    void clear() { m_triangles.clear(); }

    // The triangles as three-point geometry values of the image's colour (appended).
    HRESULT getAsGeomEntArray(trmGeomEntArray& geometry) const;

private:
    trmGeomEntArray m_profile;
    std::vector<ThreePointBlock> m_triangles;
    UINT m_colour = 0;
};

inline constexpr IID IID_ITmGeneratedBody = trmMakeClassId(0x1, 0x0016);

// The host's bodies built for route objects.
struct ITmGeneratedBody : IUnknown {
    static constexpr IID kIid = IID_ITmGeneratedBody;
    // The interface of the body the host built for the object; E_NOINTERFACE when none.
    virtual HRESULT getObjectInterface(const trmWorkID& objectId, REFIID iid, void** out) = 0;

protected:
    ~ITmGeneratedBody() = default;
};

class I3dServer {
public:
    virtual ~I3dServer() = default;

    // E_INVALIDARG for the null id; S_FALSE when the display is registered already.
    virtual HRESULT addTempGraphics(const trmWorkID& displayId) = 0;
    // S_FALSE when it was not registered.
    virtual HRESULT removeTempGraphics(const trmWorkID& displayId) = 0;
    // Removes each display of the set.
    virtual HRESULT removeTempGraphics(const trmWorkIDArray& displays) = 0;
    // The host object of the id (borrowed), null when there is none.
    virtual ITmObject* getObject(const trmWorkID& id) = 0;

    // Stand-in: the registered displays in order.
    virtual const trmWorkIDArray& tempGraphics() = 0;
};

class I3dSite {
public:
    virtual ~I3dSite() = default;

    // The route-body service with one reference; E_NOINTERFACE (null) on other hosts.
    virtual HRESULT getGeneratedBody(ITmGeneratedBody** body) = 0;
    // The 3D sketch gate with one reference; E_NOINTERFACE (null) on other hosts.
    virtual HRESULT getGeneratedBody(IRouteSketchGate** gate) = 0;
    // Turns the image's profile about the axis into its triangles (replacing them).
    virtual HRESULT makeImage(const TmGeLine3d& axis, INT flags, Tm3dImages& image, double tolerance) = 0;
    // A body of revolution of a closed profile about the X axis.
    virtual HRESULT makeRevolution(const trmPline3d& profile, bool sectional, double tolerance, Tm3dImages& image) = 0;
    // A tube piece on the axis segment cut by the two planes.
    virtual HRESULT makeTubePiece(const TmGeLineSeg3d& axis, double outerRadius, double wall, const TmGePlane& startCut,
                                  const TmGePlane& endCut, UINT colour, bool sectional, Tm3dImages& image) = 0;
    // True when the part may not be changed (its flags word has 0x200).
    virtual bool isReadOnly(const trmWorkID& partId) = 0;

    // Stand-in: the host's body of a route object (held until the next reset).
    virtual void setGeneratedBody(const trmWorkID& objectId, IUnknown* body) = 0;
};

// The host's cutting-in object (class {1000000C-0017-AAAA-AAAA-050B00000000}) a piping command
// holds for cutting fittings into tubes; the stand-in object only answers for its class.
inline constexpr CLSID CLSID_TmCuttingIn = trmMakeClassId(0x1000000C, 0x0017);

extern I3dServer* gp3dServer;
extern I3dSite* gp3dSite;
