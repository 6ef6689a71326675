// Parametric parts the pipe side puts into the document: a new part of a database element,
// placed and scripted once, and an exact copy of a part moved to a new frame. A call that fails
// half-way erases what it made.
#include "pipetools.h"
#include "tmtyp/context.h"
#include "tmtyp/database.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/stream.h"

namespace {

// Bits a new part gets: changed, to be updated and scripted.
constexpr DWORD kNewPartFlags = 0x2021;
constexpr INT kOptionUpdate = 1;
constexpr INT kOptionRefresh = 2;

void ErasePart(PipePart& part) {
    gpTmObjManager->removeObject(part->getWorkID());
    part.Release();
}

HRESULT NewPart(PipePart& part) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
    part = static_cast<IUnknown*>(object.Get());
    return part ? S_OK : E_FAIL;
}

HRESULT PlaceAndScript(PipePart& part, const TmGePoint3d& origin, const TmGeVector3d& xAxis,
                       const TmGeVector3d& yAxis, TmParamList* params, INT options) {
    HRESULT result = gpTmObjManager->appendObject(part);
    if (FAILED(result))
        return result;
    part->origin = origin;
    part->xAxis = xAxis.normal(TmGeContext::gTol);
    part->yAxis = yAxis.normal(TmGeContext::gTol);
    part->flags |= kNewPartFlags;
    result = part->fireEvent(u"OnChangeParameters", params);
    if (FAILED(result) || !(options & kOptionUpdate))
        return result;
    result = gpTmObjManager->updateObject(part, 0);
    if (FAILED(result) || !(options & kOptionRefresh))
        return result;
    return part->RefreshGeometry();
}

// The frame (origin, X, Y, X x Y) with unit axes and Y made perpendicular to X: a copy is moved,
// never scaled or sheared.
void OrthonormalFrame(const TmGeVector3d& x, const TmGeVector3d& y, TmGeVector3d& unitX, TmGeVector3d& unitY) {
    unitX = x.normal(TmGeContext::gTol);
    unitY = (y - unitX * y.dotProduct(unitX)).normal(TmGeContext::gTol);
    if (unitY.isZeroLength())
        unitY = unitX.perpVector();
}

}  // namespace

HRESULT CreateParametricPart(IDBElement* element, const TmGePoint3d& origin, const TmGeVector3d& xAxis,
                             const TmGeVector3d& yAxis, TmParamList* params, PipePart& part, INT options) {
    part.Release();
    if (!element)
        return E_FAIL;
    if (FAILED(NewPart(part)))
        return E_FAIL;
    part->setElementKey(element->getKey());
    const HRESULT result = PlaceAndScript(part, origin, xAxis, yAxis, params, options);
    if (FAILED(result)) {
        TrmTraceW(u"ERRBREAK : ", kTrmKindError, kTrmColourError, __FILE__, __LINE__);
        ErasePart(part);
    }
    return result;
}

HRESULT CreateParametricPart(double elementKey, const TmGePoint3d& origin, const TmGeVector3d& xAxis,
                             const TmGeVector3d& yAxis, TmParamList* params, PipePart& part, INT options) {
    part.Release();
    // The database comes with a reference for the caller, which the holder takes over.
    TComPtr<ITmDatabase> database;
    database.p = gpTmContext->getDatabase();
    IDBElement* element = database ? database->getElement(0, elementKey, 0) : nullptr;
    const HRESULT result = CreateParametricPart(element, origin, xAxis, yAxis, params, part, options);
    if (element)
        element->Release();
    return result;
}

HRESULT CopyParametricPart(PipePart source, const TmGePoint3d& origin, const TmGeVector3d& xAxis,
                           const TmGeVector3d& yAxis, PipePart& copy) {
    copy.Release();
    if (!source)
        return E_FAIL;
    TComPtr<ITrmStream> stream;
    HRESULT result = trmCreateStream(&stream.p, 0);
    if (FAILED(result) || !stream.Get())
        return FAILED(result) ? result : E_FAIL;
    result = source->save(stream);
    if (SUCCEEDED(result))
        result = stream->seek(0, kTrmSeekStart);
    if (FAILED(result))
        ERRRET(result);
    if (FAILED(NewPart(copy)))
        return E_FAIL;
    result = gpTmObjManager->appendObject(copy);
    if (SUCCEEDED(result))
        result = copy->load(stream);
    if (SUCCEEDED(result)) {
        TmGeVector3d x, y;
        OrthonormalFrame(xAxis, yAxis, x, y);
        const TmGeMatrix3d move =
            TmGeMatrix3d::alignCoordSys(copy->origin, copy->xAxis, copy->yAxis, copy->xAxis.crossProduct(copy->yAxis),
                                        origin, x, y, x.crossProduct(y));
        result = copy->transformBy(move);
    }
    if (FAILED(result)) {
        TrmTraceW(u"ERRBREAK : ", kTrmKindError, kTrmColourError, __FILE__, __LINE__);
        ErasePart(copy);
    }
    return result;
}
