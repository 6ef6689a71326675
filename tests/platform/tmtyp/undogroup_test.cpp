// The undo group cancelled with undo: the active document's objects as they were at its beginning
// (changed ones restored, new ones gone, removed ones back); ended, the changes stay.
#include <gtest/gtest.h>

#include "tmtyp/parametricpart.h"
#include "tmtyp/testfixture.h"
#include "tmtyp/transactions.h"

namespace {

using UndoGroupTest = trm::test::DocumentTest;

TComQIPtr<ITmIface00000013> NewGroup() {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(IID_ITmIface00000013);
    return TComQIPtr<ITmIface00000013>(object.Get());
}

TComQIPtr<ITmIfaceEB98CA4F> NewPart(double x) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
    TComQIPtr<ITmIfaceEB98CA4F> part(object.Get());
    part->origin = TmGePoint3d(x, 0, 0);
    gpTmObjManager->appendObject(part);
    return part;
}

double OriginX(const trmWorkID& id) {
    TComQIPtr<ITmIfaceEB98CA4F> part(gpTmObjManager->getObject(id));
    return part ? part->origin.x : -1.0;
}

TEST_F(UndoGroupTest, CancelWithUndoPutsTheObjectsBack) {
    const trmWorkID kept = NewPart(1)->getWorkID();
    const trmWorkID removed = NewPart(2)->getWorkID();
    for (const bool undo : {true, false}) {
        TComQIPtr<ITmIface00000013> group = NewGroup();
        ASSERT_EQ(group->begin(), S_OK);
        TComQIPtr<ITmIfaceEB98CA4F>(gpTmObjManager->getObject(kept))->origin.x = 10;
        const trmWorkID added = NewPart(3)->getWorkID();
        gpTmObjManager->removeObject(removed);
        EXPECT_EQ(undo ? group->cancel(true) : group->end(), S_OK);
        EXPECT_EQ(OriginX(kept), undo ? 1.0 : 10.0) << undo;
        EXPECT_EQ(OriginX(removed), undo ? 2.0 : -1.0) << undo;
        EXPECT_EQ(gpTmObjManager->getObject(added) != nullptr, !undo) << undo;
    }
    // A cancel without undo keeps the changes as well.
    TComQIPtr<ITmIface00000013> group = NewGroup();
    ASSERT_EQ(group->begin(), S_OK);
    TComQIPtr<ITmIfaceEB98CA4F>(gpTmObjManager->getObject(kept))->origin.x = 20;
    EXPECT_EQ(group->cancel(false), S_OK);
    EXPECT_EQ(OriginX(kept), 20.0);
}

}  // namespace
