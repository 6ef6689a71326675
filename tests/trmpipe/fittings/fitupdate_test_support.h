// What the tests of the parts kept in step with the route share: a piping command with the
// catalogue's weld-joint pipeline (B 57, s 3.5), arcs in the route, tube parts recorded along a
// run of segments with a path of their own, and the path a tube part holds.
#pragma once

#include <vector>

#include "fit_test_support.h"
#include "pipe/pipeexdata.h"

namespace fittest {

inline HRESULT CreateTestExDataManager(ITRMPipeExDataManager** out) {
    return CreateIExDataManagerImpl(out);
}

inline const double kWeldTube = Key(0x52645C4596D2EF80);
inline const double kWeldTee = Key(0x42B1593E995E1003);
inline const double kElbow90 = Key(0x42B1593E995E1001);

class RouteUpdateTest : public FittingCommandTest {
protected:
    void SetUp() override {
        FittingCommandTest::SetUp();
        // Tube paths are read and written through the module's ex-data manager.
        static const char anchor = 0;
        trm::RegisterPlatformModule(u"TrmPipe.dll", &anchor,
                                    {{"CreateIExDataManager", 0, reinterpret_cast<void*>(&CreateTestExDataManager)}});
        trm::RegisterModuleResources(u"TrmPipe.dll", TrmModuleResources());
        // Paths in the corner-and-bulge form (version 3).
        gHostFlavour = 0x1000;
        PipelineSettings& settings = Route().GetPipelineSettings();
        settings.B = 57;
        settings.s = 3.5;
        // The corners' legs of 100 leave 14 beside an elbow's leg of 86: a tube the least straight
        // allows here.
        settings.minSegmentLength = 10;
        ASSERT_GE(Command().FindPipelineEntry(kWeldTube), 0);
    }

    void TearDown() override {
        gHostFlavour = 0;
        FittingCommandTest::TearDown();
    }

    // An arc from a stored point through `mid` to another stored point.
    INT Arc(INT from, const TmGePoint3d& mid, INT to) {
        TmRouteSegment segment;
        segment.geometry.SetArc(TmGeCircArc3d(Position(from), mid, Position(to)));
        segment.startPointId = from;
        segment.endPointId = to;
        EXPECT_TRUE(Route().AddSegment(segment));
        return segment.id;
    }

    // A tube part along the run from the first to the last point, recorded under its key, with a
    // straight path between its ends; the key text.
    TrmStringW Tube(const std::vector<INT>& points, const std::vector<INT>& segments, INT startPort = -1,
                    INT endPort = -1) {
        RouteTube tube;
        tube.key.values[0] = points.front();
        tube.key.values[1] = points.back();
        tube.key.values[2] = segments.front();
        tube.key.values[3] = segments.back();
        tube.key.values[4] = startPort;
        tube.key.values[5] = endPort;
        for (const INT id : points)
            tube.path.pointIds.Add(id);
        for (const INT id : segments)
            tube.path.segmentIds.Add(id);
        const TmGePoint3d a = Position(points.front()), b = Position(points.back());
        trmCmdPiping::FitPart part;
        EXPECT_TRUE(Command().CreatePipelineTube(a, (b - a).normal(), part));
        if (!part)
            return TrmStringW();
        // As the tube builder leaves it: named, sized and with its end.
        for (const auto& [name, text] : {std::pair{u"strTheName", u"Tube"}, std::pair{u"strTheType", u"Tube"},
                                         std::pair{u"strTheSubType", u"Round"}}) {
            TmParamItem item;
            if (part->parameters.Find(name, item))
                continue;
            item.SetName(name);
            item.SetText(text);
            part->setParam(item);
        }
        TmParamItem dn;
        if (!part->parameters.Find(u"Dn", dn)) {
            dn.SetName(u"Dn");
            dn.SetDouble(Route().GetPipelineSettings().B);
            part->setParam(dn);
        }
        SetPipeEndParams(*part, b, (a - b).normal());
        TObjPtr<CManipulationTools> tools;
        tools.Attach(new CManipulationTools(part));
        tools->InitCoordSystem();
        EXPECT_EQ(tools->LoadPipeParameters(), S_OK);
        for (const TmGePoint3d& p : {a, b}) {
            TmPathPointM2 entry;
            entry.x = p.x, entry.y = p.y, entry.z = p.z;
            tools->m_PathM2.Add(entry);
        }
        tools->m_pExDataMgr->ConvertM2ToM1(&tools->m_PathM2, &tools->m_PathM1);
        EXPECT_EQ(tools->WritePath(kWritePathM1, kFormM1), S_OK);
        tube.objectId = part->getWorkID();
        Route().AddTube(tube.KeyText(), tube);
        Route().SetTubeKey(tube.objectId, tube.KeyText());
        return tube.KeyText();
    }

    trmCmdPiping::FitPart TubePart(const TrmStringW& key) {
        RouteTube tube;
        EXPECT_TRUE(Route().GetTube(key, tube));
        return trmCmdPiping::FitPart(static_cast<IUnknown*>(gpTmObjManager->getObject(tube.objectId)));
    }

    // The tube's path in the corner-and-bulge form, in world coordinates.
    std::vector<TmPathPointM2> Path(const TrmStringW& key) {
        trmCmdPiping::FitPart part = TubePart(key);
        TObjPtr<CManipulationTools> tools;
        tools.Attach(new CManipulationTools(part));
        tools->InitCoordSystem();
        EXPECT_EQ(tools->LoadPipeParameters(), S_OK);
        EXPECT_EQ(tools->ReadPath(), S_OK);
        if (tools->m_Version != 3)
            return {};
        return std::vector<TmPathPointM2>(tools->m_PathM2.GetData(), tools->m_PathM2.GetData() + tools->m_PathM2.GetSize());
    }

    static TmGePoint3d At(const TmPathPointM2& entry) { return TmGePoint3d(entry.x, entry.y, entry.z); }
};

}  // namespace fittest
