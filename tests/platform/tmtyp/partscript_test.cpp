// Part script handlers run through the parser's registered functions: items written back,
// results into targets, conditions, and unknown names found before anything runs; and a
// part's events running its element's handlers, with script errors shown and the part kept.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "partvalues.h"
#include "tmtyp/database.h"
#include "tmtyp/notificator.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/partscript.h"
#include "tmtyp/testfixture.h"
#include "trmgeometry.h"
#include "trmparser/parser.h"
#include "trmtest/fixture.h"
#include "win/eventlog.h"
#include "win/module.h"
#include "win/text.h"

namespace {

using trm::script::Handler;
using trm::script::Program;
using trm::script::ScriptError;

// Doubles every item's number and answers the count.
int Double(int* count, TmParamItem** items, const trmWorkID*, void*) {
    for (int i = 0; i < *count; ++i)
        (*items)[i].number *= 2;
    return *count;
}

// Refuses, as a function that has told the person why.
int Refuse(int*, TmParamItem**, const trmWorkID*, void*) {
    return E_ACCESSDENIED;
}

// The items of the last call.
std::vector<TmParamItem> gRecorded;

int Record(int* count, TmParamItem** items, const trmWorkID*, void*) {
    gRecorded.assign(*items, *items + *count);
    return 1;
}

void RegisterScriptModule() {
    static const HMODULE module = trm::RegisterPlatformModule(u"ScriptFns.dll", reinterpret_cast<const void*>(&Double),
        {{"Double", 0, reinterpret_cast<void*>(&Double)}, {"Refuse", 0, reinterpret_cast<void*>(&Refuse)},
         {"Record", 0, reinterpret_cast<void*>(&Record)}});
    (void)module;
}

// Items by name, as a part holds its parameters.
class Items final : public trm::script::IScriptItems {
public:
    TmParamItem* Find(std::u16string_view name) override {
        const auto found = m_items.find(std::u16string(name));
        return found == m_items.end() ? nullptr : &found->second;
    }
    void Assign(std::u16string_view name, double value) override { ParamNumber(name, value); }

    void ParamNumber(std::u16string_view name, double value) {
        TmParamItem& item = m_items[std::u16string(name)];
        item.SetName(std::u16string(name).c_str());
        item.SetDouble(value);
    }
    double Of(std::u16string_view name) { return Find(name) ? Find(name)->number : 999; }

private:
    std::map<std::u16string, TmParamItem> m_items;
};

class ScriptTest : public trm::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        RegisterScriptModule();
        RegisterStdFunction(u"Double", u"Double", u"ScriptFns.dll");
        RegisterStdFunction(u"Refuse", u"Refuse", u"ScriptFns.dll");
    }
    static Program Parsed(const char* text) {
        Program program;
        ScriptError error;
        EXPECT_TRUE(trm::script::ParseScript(trm::FromUtf8(text), program, error)) << trm::ToUtf8(error.message);
        return program;
    }
    HRESULT Run(const char* text, const char16_t* event, ScriptError& error) {
        const Program program = Parsed(text);
        const Handler* handler = program.Find(event);
        EXPECT_NE(handler, nullptr);
        return handler ? trm::script::RunHandler(*handler, m_items, trmWorkID(), error) : E_FAIL;
    }

    Items m_items;
};

TEST_F(ScriptTest, ACallWritesItsItemsBackAndItsResultIntoTheTarget) {
    m_items.ParamNumber(u"Dn", 16);
    ScriptError error;
    EXPECT_EQ(Run("on edit\n rCount = Double(Dn, 7)\n if rCount == 2 Double(Dn)\n if rCount < 2 Double(Dn)\n"
                  " if rCount == 2 rOutcome = 2\n if rCount != 2 rOther = 1\nend",
                  u"edit", error),
              S_OK);
    EXPECT_EQ(m_items.Of(u"Dn"), 64);  // twice, the second call guarded by the result
    EXPECT_EQ(m_items.Of(u"rCount"), 2);
    // A number given to a parameter, under a condition.
    EXPECT_EQ(m_items.Of(u"rOutcome"), 2);
    EXPECT_EQ(m_items.Find(u"rOther"), nullptr);
    EXPECT_EQ(m_items.Find(u"Dn")->name, u"Dn");
}

// Unknown functions and names are found before the first call, so that nothing has changed;
// a refusing function stops the handler after what ran before it, its own status passed on.
TEST_F(ScriptTest, UnknownNamesChangeNothingAndARefusalStopsTheHandler) {
    m_items.ParamNumber(u"Dn", 16);
    const struct {
        const char* text;
        double dn;
        int line;
        const char* message;
        HRESULT status;
    } cases[] = {
        {"on edit\n Double(Dn)\n Missing(Dn)\nend", 16, 3, "unknown function \"Missing\"", E_FAIL},
        {"on edit\n Double(Dn)\n Double(Wall)\nend", 16, 3, "unknown parameter \"Wall\"", E_FAIL},
        {"on edit\n Double(Dn)\n if Wall == 1 Double(Dn)\nend", 16, 3, "unknown parameter \"Wall\"", E_FAIL},
        {"on edit\n Double(Dn)\n r = Refuse(Dn)\n Double(Dn)\nend", 32, 0, "Refuse failed (-2147024891)",
         E_ACCESSDENIED},
    };
    for (const auto& c : cases) {
        m_items.ParamNumber(u"Dn", 16);
        ScriptError error;
        EXPECT_EQ(Run(c.text, u"edit", error), c.status) << c.text;
        EXPECT_EQ(m_items.Of(u"Dn"), c.dn) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_EQ(trm::ToUtf8(error.message), c.message) << c.text;
    }
    EXPECT_EQ(m_items.Of(u"r"), E_ACCESSDENIED);  // the refusing call's result was still taken
}

// ---------------------------------------------------------------------------------------------
// A part's events run its element's handlers.

constexpr ULONGLONG kPipeElement = 0x42B1C58F08700A00;


class PartScriptEvents : public trm::test::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        RegisterScriptModule();
        RegisterStdFunction(u"Double", u"Double", u"ScriptFns.dll");
    }

    // The platform database a file in which the pipe element's script is `script`.
    void UseScript(const char* script) {
        const std::string path = TempDir() + "/parts.db";
        ITmDatabase* database = nullptr;
        ASSERT_EQ(trmOpenDatabase(trm::FromUtf8(path).c_str(), &database), S_OK);
        database->Release();
        sqlite3* file = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &file), SQLITE_OK);
        sqlite3_stmt* update = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(file, "UPDATE elements SET script = ? WHERE id = ?", -1, &update, nullptr), SQLITE_OK);
        sqlite3_bind_text(update, 1, script, -1, SQLITE_STATIC);
        sqlite3_bind_int64(update, 2, static_cast<sqlite3_int64>(kPipeElement));
        EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
        sqlite3_finalize(update);
        sqlite3_close(file);
        ASSERT_EQ(trmOpenDatabase(trm::FromUtf8(path).c_str(), &database), S_OK);
        trmSetPlatformDatabase(database);
        database->Release();
    }

    // A new part of the pipe element in the document; null when its script was refused.
    ITmIfaceEB98CA4F* NewPart() {
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(object.Get());
        if (!part || FAILED(part->setElementKey(ElementKey(kPipeElement))) || FAILED(gpTmObjManager->appendObject(part)))
            return nullptr;
        return part;
    }
};

TEST_F(PartScriptEvents, EachEventRunsItsHandler) {
    UseScript(
        "number Dn 16\n"
        "number rSeen 0\n"
        "on insert\n rSeen = Double(Dn)\nend\n"
        "on edit\n Double(Dn)\nend\n"
        "on grip\n rSeen = Double(rGrip, vecGrip, rGrip)\nend\n"
        "on regenerate\n if HostIsDWG == 1 rSeen = Double(Dn, Dn)\nend\n"
        "on change\n rSeen = Double(Dn)\nend");
    ITmIfaceEB98CA4F* part = NewPart();
    ASSERT_NE(part, nullptr);
    auto* entity = dynamic_cast<ITmEntity*>(part);
    ASSERT_EQ(part->fireEvent(u"insert", nullptr), S_OK);
    EXPECT_EQ(ParamNumber(part->parameters, u"Dn"), 32);
    EXPECT_EQ(ParamNumber(part->parameters, u"rSeen"), 1);
    EXPECT_EQ(entity->onEdit(TmGePoint3d(), 0), S_OK);
    EXPECT_EQ(ParamNumber(part->parameters, u"Dn"), 64);
    TrmArray<INT> grips;
    grips.Add(3);
    grips.Add(5);
    EXPECT_EQ(entity->MoveGripPoints(grips, TmGeVector3d(1, 0, 0)), S_OK);
    EXPECT_EQ(ParamNumber(part->parameters, u"rSeen"), 3);  // the grip items are the event's, not the part's
    EXPECT_EQ(ParamNumber(part->parameters, u"rGrip"), -1);
    EXPECT_EQ(entity->RefreshGeometry(), S_OK);  // the platform stands in for a DWG-type host
    EXPECT_EQ(ParamNumber(part->parameters, u"Dn"), 128);
    EXPECT_EQ(ParamNumber(part->parameters, u"rSeen"), 2);
    // A change handler reads the proposed value; the part takes what its functions write, and
    // says so when they left the property as it was.
    EXPECT_EQ(entity->SetProperty(u"Dn", TRMVariant(5.0)), kTmPropertyNotTaken);
    EXPECT_EQ(ParamNumber(part->parameters, u"Dn"), 128);
    EXPECT_EQ(ParamNumber(part->parameters, u"rSeen"), 1);
    const std::vector<std::string> calls = trm::EventsOf("script");
    EXPECT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls.front(), "insert Double 1");
}

TEST_F(PartScriptEvents, AnEventWithoutAHandlerKeepsThePartsOwnAnswer) {
    UseScript("number Dn 16\non edit\n Double(Dn)\nend");
    ITmIfaceEB98CA4F* part = NewPart();
    ASSERT_NE(part, nullptr);
    auto* entity = dynamic_cast<ITmEntity*>(part);
    EXPECT_EQ(part->fireEvent(u"insert", nullptr), S_OK);
    EXPECT_EQ(entity->SetProperty(u"Dn", TRMVariant(20.0)), S_OK);
    EXPECT_EQ(ParamNumber(part->parameters, u"Dn"), 20);
    TrmArray<INT> grips;
    grips.Add(0);
    EXPECT_EQ(entity->MoveGripPoints(grips, TmGeVector3d(1, 0, 0)), E_NOTIMPL);
    EXPECT_TRUE(trm::EventsOf("script").empty());
}

// The script errors the part's log reports, in order.
std::vector<std::string> ReportedErrors() {
    std::vector<std::string> shown;
    for (const std::string& event : trm::EventsOf("part")) {
        if (event.rfind("scriptError ", 0) == 0)
            shown.push_back(event.substr(12));
    }
    return shown;
}

// A script that cannot be read refuses the element, one naming an unknown function refuses
// the event; either is shown once with the element, line and column, and the part stays as
// it was.
TEST_F(PartScriptEvents, ScriptErrorsAreShownOnceAndLeaveThePartAsItWas) {
    UseScript("number Dn 16\non edit\n Double(Dn)\n Missing(Dn)\nend");
    ITmIfaceEB98CA4F* part = NewPart();
    ASSERT_NE(part, nullptr);
    Script("answer \"line 4, column 2\" ok\n");
    EXPECT_EQ(dynamic_cast<ITmEntity*>(part)->onEdit(TmGePoint3d(), 0), E_FAIL);
    EXPECT_EQ(dynamic_cast<ITmEntity*>(part)->onEdit(TmGePoint3d(), 0), E_FAIL);  // not shown again
    EXPECT_EQ(ParamNumber(part->parameters, u"Dn"), 16);
    EXPECT_EQ(trm::EventsOf("script"), std::vector<std::string>{});

    UseScript("number Dn 20\non edit\n Double(Dn\nend");
    Script("answer \"line 3, column 11\" ok\n");
    EXPECT_EQ(part->setElementKey(ElementKey(0x42B1593E995E0100)), S_OK);
    EXPECT_EQ(part->setElementKey(ElementKey(kPipeElement)), E_FAIL);
    EXPECT_EQ(part->elementKey, ElementKey(0x42B1593E995E0100));
    EXPECT_EQ(part->name, u"2ExtCone");
    EXPECT_EQ(NewPart(), nullptr);
    EXPECT_EQ(ReportedErrors(), (std::vector<std::string>{
                                    "Part script of \"Pipe with external cone\" (42B1C58F08700A00), line 4, column 2: "
                                    "unknown function \"Missing\"",
                                    "Part script of \"Pipe with external cone\" (42B1C58F08700A00), line 3, column 11: "
                                    "\",\" or \")\" expected"}));
}

// What an element's script declares is read once for the many parts made of it, and read again
// as soon as its text changed: a part made after the change takes the new declarations, one whose
// declarations cannot be read is refused, and once mended the script serves again; a part made
// before keeps what it took.
TEST_F(PartScriptEvents, APartTakesTheDeclarationsItsElementsScriptHasNow) {
    UseScript("number Dn 16\non edit\n Double(Dn)\nend");
    ITmIfaceEB98CA4F* first = NewPart();
    ASSERT_NE(first, nullptr);
    ITmIfaceEB98CA4F* second = NewPart();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ParamNumber(second->parameters, u"Dn"), 16);

    UseScript("number Dn 25\nnumber rWall 3\non edit\n Double(Dn)\nend");
    ITmIfaceEB98CA4F* changed = NewPart();
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(ParamNumber(changed->parameters, u"Dn"), 25);
    EXPECT_EQ(ParamNumber(changed->parameters, u"rWall"), 3);
    EXPECT_EQ(ParamNumber(first->parameters, u"Dn"), 16);

    UseScript("number Dn\non edit\n Double(Dn)\nend");
    EXPECT_EQ(NewPart(), nullptr);
    EXPECT_EQ(NewPart(), nullptr);
    UseScript("number Dn 40\non edit\n Double(Dn)\nend");
    ITmIfaceEB98CA4F* mended = NewPart();
    ASSERT_NE(mended, nullptr);
    EXPECT_EQ(ParamNumber(mended->parameters, u"Dn"), 40);
    EXPECT_EQ(dynamic_cast<ITmEntity*>(mended)->onEdit(TmGePoint3d(), 0), S_OK);
    EXPECT_EQ(ParamNumber(mended->parameters, u"Dn"), 80);
}

// A part regenerated where the plug-in that registers its redraw function is not loaded: the
// regeneration fails and changes nothing, and the error goes once to the notification list
// (nobody waits at a prompt while the platform regenerates), however often it regenerates.
TEST_F(PartScriptEvents, AnUnregisteredFunctionInARegenerationIsPostedOnce) {
    UseScript("number Dn 16\non regenerate\n Double(Dn)\n if HostIsDWG == 1 UpdatePipeDraw()\nend");
    ITmIfaceEB98CA4F* part = NewPart();
    ASSERT_NE(part, nullptr);
    auto* entity = dynamic_cast<ITmEntity*>(part);
    EXPECT_EQ(entity->RefreshGeometry(), E_FAIL);
    EXPECT_EQ(entity->RefreshGeometry(), E_FAIL);
    EXPECT_EQ(ParamNumber(part->parameters, u"Dn"), 16);
    const std::string expected = "Part script of \"Pipe with external cone\" (42B1C58F08700A00), line 4, column 2: "
                                 "unknown function \"UpdatePipeDraw\"";
    EXPECT_EQ(ReportedErrors(), std::vector<std::string>{expected});
    ASSERT_EQ(gpTmNotificator->lines().size(), 1u);
    EXPECT_EQ(trm::ToUtf8(gpTmNotificator->lines().front().text.GetString()), expected);
    EXPECT_EQ(gpTmNotificator->lines().front().level, kNotifyError);
}

// A part that moves tells the parts linked to it at an end (a pipe at its start or end) where
// that end is now: its end's place moved with it. A part linked otherwise hears nothing.
TEST_F(PartScriptEvents, APartLinkedAtAnEndHearsWhereThatEndMoved) {
    UseScript("point pntStart 0 0 0\nvector vecStart 1 0 0\npoint pntEnd 100 0 0\nvector vecEnd -1 0 0\n"
              "on link\n Record(rEnd, pntLink, vecLink)\nend");
    RegisterStdFunction(u"Record", u"Record", u"ScriptFns.dll");
    ITmIfaceEB98CA4F* pipe = NewPart();
    ITmIfaceEB98CA4F* start = NewPart();
    ITmIfaceEB98CA4F* end = NewPart();
    ITmIfaceEB98CA4F* kit = NewPart();
    ASSERT_TRUE(pipe && start && end && kit);
    trmWorkIDArray ids;
    for (ITmIfaceEB98CA4F* linked : {start, end, kit})
        ids.Add(linked->getWorkID());
    ASSERT_EQ(pipe->linkTo(ids, 0, nullptr), S_OK);
    const struct {
        ITmIfaceEB98CA4F* moved;
        double end;
        TmGePoint3d point;
        TmGeVector3d direction;
    } cases[] = {
        {end, 2, TmGePoint3d(0, 100, 0), TmGeVector3d(0, -1, 0)},
        {start, 1, TmGePoint3d(0, 0, 0), TmGeVector3d(0, 1, 0)},
    };
    const TmGeMatrix3d quarterTurn = TmGeMatrix3d::rotation(std::acos(-1.0) / 2, TmGeVector3d(0, 0, 1));
    for (const auto& c : cases) {
        gRecorded.clear();
        ASSERT_EQ(dynamic_cast<ITmEntity*>(c.moved)->TransformBy(quarterTurn), S_OK);
        ASSERT_EQ(gRecorded.size(), 3u) << c.end;
        EXPECT_EQ(gRecorded[0].number, c.end);
        EXPECT_TRUE(gRecorded[1].point.isEqualTo(c.point)) << c.end;
        EXPECT_TRUE(gRecorded[2].vector.isEqualTo(c.direction)) << c.end;
    }
    gRecorded.clear();
    ASSERT_EQ(dynamic_cast<ITmEntity*>(kit)->TransformBy(quarterTurn), S_OK);
    EXPECT_TRUE(gRecorded.empty());
}

}  // namespace
