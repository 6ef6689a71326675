// What the fitting tests share: a piping command whose fitting catalogue is read from the seed
// database, with the module-wide caches in place, a route of a chosen connection type, parts
// made from catalogue elements, and the curves that meet at a route point.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fittings/fitcatalog.h"
#include "pipe/pipeexdata.h"
#include "pipe/pipetools.h"
#include "pipestartup.h"
#include "routing/routecmd_test_support.h"

namespace fittest {

// Catalogue parts come in fixed sizes: their size parameters refuse any other value. Registered
// as the behaviour of a part script's "event" name.
inline HRESULT FixedSizes(ITmIfaceEB98CA4F& part, LPCWSTR event, TmParamList* list) {
    if (!list || TrmStringW(event) != u"SetParameters")
        return S_FALSE;
    for (INT i = 0; i < list->items.GetSize(); ++i) {
        TmParamItem& item = list->items.ElementAt(i);
        const std::u16string name(item.name.GetString());
        TmParamItem own;
        if ((name.rfind(u"rdE", 0) == 0 || name.rfind(u"rDn", 0) == 0) && part.parameters.Find(item.name, own))
            item.number = own.number;
    }
    return S_FALSE;
}

inline HRESULT CreatePipeRecords(ITRMPipeExDataManager** out) {
    return CreateIExDataManagerImpl(out);
}

// The module with its ex-data export and the tube's parser function, as the host starts it: the
// tubes get their paths written and read their ends back from them (the tube's
// "OnMakeParameters" script calls URP_MakeParameters, see PipingCommandTest). The test's
// TearDown calls ForgetPipeRecords.
inline void RegisterModuleOnHost(LONG flavour) {
    static const char anchor = 0;
    trm::RegisterPlatformModule(u"TrmPipe.dll", &anchor,
                                {{"CreateIExDataManager", 0, reinterpret_cast<void*>(&CreatePipeRecords)},
                                 {"URP_MakeParameters", 0, reinterpret_cast<void*>(&RouteMakeParameters)}});
    trm::RegisterModuleResources(u"TrmPipe.dll", TrmModuleResources());
    gHostKind = 1;
    gHostFlavour = flavour;
}

// On the host of 3D sketches, for the tests whose tubes get paths written.
inline void RegisterModuleWithPipeRecords() {
    RegisterModuleOnHost(0x1000);
}

// On the Inventor-type host, where the route sessions run.
inline void RegisterModuleOnInventorHost() {
    RegisterModuleOnHost(0x2000);
}

inline void ForgetPipeRecords() {
    gHostKind = 0;
    gHostFlavour = 0;
}

// A tube part's path as points with their bend radii, in world coordinates (needs the module's
// ex-data service, see RegisterModuleWithPipeRecords).
inline std::vector<TmPathPointM1> TubePath(const trmWorkID& id) {
    trmCmdPiping::FitPart part(static_cast<IUnknown*>(gpTmObjManager->getObject(id)));
    TObjPtr<CManipulationTools> tools;
    tools.Attach(new CManipulationTools(part));
    tools->InitCoordSystem();
    EXPECT_EQ(tools->LoadPipeParameters(), S_OK);
    EXPECT_EQ(tools->ReadPath(), S_OK);
    if (tools->m_Version == 3)
        tools->m_pExDataMgr->ConvertM2ToM1(&tools->m_PathM2, &tools->m_PathM1);
    return {tools->m_PathM1.GetData(), tools->m_PathM1.GetData() + tools->m_PathM1.GetSize()};
}

// A number of a part's parameter list; -1 when the part or the parameter is missing.
inline double PartNumber(const trmWorkID& id, LPCWSTR name) {
    TComQIPtr<ITmIfaceEB98CA4F> part(gpTmObjManager->getObject(id));
    TmParamList list;
    TmParamItem item;
    if (!part || FAILED(part->getParameters(list, 1)) || !list.Find(name, item))
        return -1;
    return item.number;
}

// A route as its entity stores it: all five of its streams read back.
inline TmRouteManager& LoadRouteEntity(ITmRouteEntity* entity, TmRouteManager& route) {
    TmStreamHolder header, geometry, settings, model, references;
    EXPECT_EQ(route.LoadHeader(entity->GetHeaderStream(header)), S_OK);
    EXPECT_EQ(route.LoadGeometry(entity->GetGeometryStream(geometry)), S_OK);
    EXPECT_EQ(route.LoadSettings(entity->GetSettingsStream(settings)), S_OK);
    EXPECT_EQ(route.LoadModel(entity->GetModelStream(model)), S_OK);
    EXPECT_EQ(route.LoadReferences(entity->GetReferencesStream(references)), S_OK);
    return route;
}

inline double Key(std::uint64_t bits) {
    return std::bit_cast<double>(bits);
}

class FittingCommandTest : public routecmdtest::PipingCommandTest {
protected:
    void SetUp() override {
        PipingCommandTest::SetUp();
        m_ownCaches = !gPartSelections;
        if (m_ownCaches) {
            gPartSelections = new PartSelectionTable;
            gPartChoices = new PartChoiceTable;
            gConnectionTypes = new FittingCatalogueCache;
        }
        ASSERT_EQ(Command().Catalogue().Load(&m_types), S_OK);
        UseType(Command(), 4);
        trmCmdPiping::s_sizeMismatch = false;
    }
    void TearDown() override {
        m_others.clear();
        if (m_ownCaches) {
            delete gPartSelections;
            delete gPartChoices;
            delete gConnectionTypes;
            gPartSelections = nullptr;
            gPartChoices = nullptr;
            gConnectionTypes = nullptr;
        }
        PipingCommandTest::TearDown();
    }

    // The route takes the catalogue's settings of the connection type.
    void UseType(trmCmdPiping& command, INT kind) {
        for (INT i = 0; i < m_types.GetSize(); ++i)
            if (m_types.GetAt(i).kind == kind)
                command.Route().GetPipelineSettings() = m_types.GetAt(i);
    }

    // Another run of the piping command in the same process.
    trmCmdPiping& Another() {
        m_others.push_back(std::make_unique<trmCmdPiping>());
        trmCmdPiping& command = *m_others.back();
        TrmArray<PipelineSettings> types;
        EXPECT_EQ(command.Catalogue().Load(&types), S_OK);
        UseType(command, 4);
        return command;
    }

    // A part of the catalogue element at the origin, axes X and Y.
    trmCmdPiping::FitPart MakePart(double key) {
        trmCmdPiping::FitPart part;
        EXPECT_EQ(CreateParametricPart(key, TmGePoint3d(), TmGeVector3d(1, 0, 0), TmGeVector3d(0, 1, 0), nullptr,
                                       part, 0),
                  S_OK);
        return part;
    }

    TrmArray<trmGeomEnt> CurvesAt(INT pointId) {
        TmRoutePoint point;
        TrmArray<TmRouteSegment> segments;
        EXPECT_TRUE(Route().GetPointWithSegments(pointId, point, segments));
        TrmArray<trmGeomEnt> curves;
        for (INT i = 0; i < segments.GetSize(); ++i)
            curves.Add(segments.GetAt(i).geometry);
        return curves;
    }

    TrmArray<PipelineSettings> m_types;
    std::vector<std::unique_ptr<trmCmdPiping>> m_others;
    bool m_ownCaches = false;
};

}  // namespace fittest
