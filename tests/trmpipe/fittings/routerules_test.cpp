// The rules a built route keeps between its fittings and tubes (route/routerules.h), judged on a
// weld-joint route played as a person builds and edits it: (0,0,0) - (300,0,0) - (300,L,0) -
// (600,L,0), elbows of legs 86 at its corners (D 57) and a least straight of 20. Each middle
// length L is drawn and built, and again reached by an edit of a route built with L = 300 after
// it was saved and opened again, and Auto build all is pressed after the edit once more, and once
// more after the line is set back to 300 in the document opened again. After
// each step every segment lies in one tube, every tube end meets its fitting's port or its point,
// no two elbows' legs overlap, and no tube is shorter than the least straight; an elbow whose
// legs would leave less is not placed but named in the notification list.
#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>

#include "fit_test_support.h"
#include "route/routerules.h"
#include "route/routestart.h"
#include "routing/routesink.h"
#include "tmtyp/document.h"
#include "tmtyp/notificator.h"
#include "win/files.h"
#include "win/text.h"

namespace {

using routecmdtest::PipingCommandTest;

constexpr double kLeastStraight = 20.0;
constexpr double kElbowLeg = 86.0;

std::string Number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// The route drawn with its middle line `middle` long, built with Auto build all and committed.
std::string BuildScript(double middle) {
    const std::string m = Number(middle);
    return "command route\n"
           "pick 0,0,0\n"
           "dialog 1118\n  choose 1240 \"Weld joint\"\n  press 1266 1671\nend\n"
           "pick 300,0,0\n"
           "dialog 1118\n  press 1005 1064\nend\n"
           "pick 300," + m + ",0\n"
           "pick 600," + m + ",0\n"
           "dialog 1118\n  press 1266 1671\n  press 1266 1671\n  press 1277 1694\n  press 1266 1675\nend\n";
}

// The route opened again, its middle line typed `middle` long
// in the dimension mode and committed; with `rebuild`, Auto build all before OK. A length under
// the least straight is refused in words and the route kept.
std::string EditScript(double middle, bool rebuild) {
    return std::string("edit object 1\n"
                       "dialog 1118\n  press 1266 1673\n  press 1266 1673\n  press 1257 1657\nend\n"
                       "pick object last-3\n"
                       "dialog 1122\n  set 1267 \"") +
           Number(middle) + "\"\n  press 1269 1656\nend\n" + (middle < kLeastStraight ? "answer * ok\n" : "") +
           "esc\n"
           "dialog 1118\n  press 1266 1671\n  press 1266 1671\n" + (rebuild ? "  press 1277 1694\n" : "") +
           "  press 1266 1675\nend\n";
}

class WeldRouteRules : public PipingCommandTest, public ::testing::WithParamInterface<double> {
protected:
    void SetUp() override {
        PipingCommandTest::SetUp();
        fittest::RegisterModuleOnInventorHost();
        gRouteReactor.Attach(new TmRouteNotificationReactor);
        InstallPipingCommand();
    }
    void TearDown() override {
        SetPipingCommandBody(nullptr);
        SetPipingFittings(nullptr);
        gRouteReactor = static_cast<TmRouteNotificationReactor*>(nullptr);
        fittest::ForgetPipeRecords();
        PipingCommandTest::TearDown();
    }

    void Play(const std::string& text) {
        std::vector<trm::ScriptAction> actions;
        std::string error;
        ASSERT_TRUE(trm::ParseScript(text, actions, error)) << error;
        PlayActions(std::move(actions), TempDir(), [](const trm::HostStep& step) {
            if (step.command == u"route")
                RunPipingCommand(TRMVariant());
            else
                EXPECT_EQ(trm::RunRegisteredCommand(step.command, step.args), S_OK) << trm::ToUtf8(step.command);
        });
    }

    void Reopen() {
        const std::u16string path = trm::ToWindowsPath(TempDir() + "/weld.trmdoc");
        ITmDocument* document = gpTmDocManager->getActiveDocument();
        ASSERT_EQ(gpTmDocManager->saveDocument(document, path.c_str()), S_OK);
        ASSERT_EQ(gpTmDocManager->closeDocument(document), S_OK);
        ITmDocument* opened = nullptr;
        ASSERT_EQ(gpTmDocManager->openDocument(&opened, path.c_str(), 0, 1), S_OK);
        // A model document, as the host opens one that holds a route.
        opened->setModelDocument(true);
        opened->Release();
    }

    static void Load(TmRouteManager& route) {
        DocViewRequest query;
        query.classes.Add(CLSID_TmRouteEntity);
        trmWorkIDArray ids;
        gpTmObjManager->getObjectsByClass(query, ids);
        ASSERT_EQ(ids.GetSize(), 1);
        TComQIPtr<ITmRouteEntity> entity(static_cast<IUnknown*>(gpTmObjManager->getObject(ids.GetAt(0))));
        fittest::LoadRouteEntity(entity, route);
    }

    // The elbows that stand at the corners: one where the middle line leaves both their legs the
    // least straight between them, none where it leaves not even one of them the least straight.
    static INT ElbowsFor(double middle) {
        if (middle >= 2 * kElbowLeg + kLeastStraight - 1e-6)
            return 2;
        return middle >= kElbowLeg + kLeastStraight - 1e-6 ? 1 : 0;
    }

    // The reason given agrees with the lengths said: a leg longer than the straight beside its
    // point is said to be short of it by the difference, never to leave 0 of it.
    static void ExpectLegWordsAgree(const std::string& event, const std::string& step) {
        std::smatch said;
        if (!std::regex_search(event, said,
                               std::regex(R"(reaches ([\d.]+) along a segment that has ([\d.]+) of straight beside )"
                                          R"(the point, which (leaves|is) ([\d.]+))")))
            return;
        const double reach = std::stod(said[1]), room = std::stod(said[2]), told = std::stod(said[4]);
        EXPECT_EQ(said[3] == "is", room < reach) << step << ": " << event;
        EXPECT_NEAR(told, std::fabs(room - reach), 1e-3) << step << ": " << event;
    }

    // The route as the document holds it keeps the rules and has `elbows` catalogue fittings; the
    // step named `named` elbows in the notification list, each refused for its legs.
    void ExpectRulesKept(INT elbows, INT named, const std::string& step) {
        TmRouteManager route;
        Load(route);
        for (const RouteRuleBreach& breach : CheckRouteRules(route))
            ADD_FAILURE() << step << ": rule " << static_cast<int>(breach.rule) << " broken at segment "
                          << breach.segmentId << ", point " << breach.pointId << ": " << breach.value << " against "
                          << breach.limit;
        INT placed = 0;
        TrmArray<INT> ids;
        route.GetPointIds(ids);
        for (INT i = 0; i < ids.GetSize(); ++i) {
            FittingPlacement placement;
            placed += route.GetFittingPlacement(ids.GetAt(i), placement) ? 1 : 0;
        }
        EXPECT_EQ(placed, elbows) << step;
        INT said = 0;
        for (const std::string& event : trm::EventsOf("notify")) {
            said += event.find("its leg reaches 86") != std::string::npos ? 1 : 0;
            // Lengths are said as a person reads them: a leg taking the whole straight leaves 0,
            // not the rounding left of a subtraction (5.68434e-14 at 172).
            EXPECT_FALSE(std::regex_search(event, std::regex(R"(\de[-+]\d)"))) << step << ": " << event;
            ExpectLegWordsAgree(event, step);
        }
        EXPECT_EQ(said, named) << step;
        trm::ClearEvents();
    }
};

TEST_P(WeldRouteRules, BuiltDrawnAndEditedAfterAReopen) {
    const double middle = GetParam();
    trm::ClearEvents();
    if (middle >= kLeastStraight) {
        Play(BuildScript(middle));
        ExpectRulesKept(ElbowsFor(middle), 2 - ElbowsFor(middle), "built");
        // A new document for the route drawn at 300.
        ASSERT_EQ(gpTmDocManager->closeDocument(gpTmDocManager->getActiveDocument()), S_OK);
        ITmDocument* fresh = gpTmDocManager->newDocument();
        ASSERT_NE(fresh, nullptr);
        fresh->setModelDocument(true);
    }
    Play(BuildScript(300));
    ExpectRulesKept(2, 0, "built at 300");
    Reopen();
    Play(EditScript(middle, false));
    const INT kept = middle < kLeastStraight ? 2 : ElbowsFor(middle);
    ExpectRulesKept(kept, 2 - kept, "edited");
    // A corner whose elbow gave way is tried again by the next build: it gets its elbow where the
    // longer line now leaves the legs room, and is named again where it does not; the edit itself
    // names the elbows that give way to it.
    const double next = middle + 10;
    Play(EditScript(next, true));
    const INT left = next < kLeastStraight ? kept : ElbowsFor(next);
    const INT gaveWay = std::max(kept - left, 0);
    ExpectRulesKept(left, next < kLeastStraight ? 0 : gaveWay + 2 - left, "edited and built again");
    // Opened again and set back to 300: both corners have their elbows after Auto build all.
    Reopen();
    Play(EditScript(300, true));
    ExpectRulesKept(2, 0, "set back to 300 and built again");
}

// Every tenth from 0 to 400, and the corners just past and at two legs apart.
std::vector<double> MiddleLengths() {
    std::vector<double> lengths;
    for (int l = 0; l <= 400; l += 10)
        lengths.push_back(l);
    for (const double l : {106.0, 172.0, 172.001, 172.01, 192.0})
        lengths.push_back(l);
    return lengths;
}

INSTANTIATE_TEST_SUITE_P(MiddleLine, WeldRouteRules, ::testing::ValuesIn(MiddleLengths()),
                         [](const ::testing::TestParamInfo<double>& info) {
                             std::string name = Number(info.param);
                             for (char& c : name)
                                 c = c == '.' ? '_' : c;
                             return "L" + name;
                         });

}  // namespace
