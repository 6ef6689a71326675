// Values and names a person types wrong in the host's property grid and commands, played from the
// shipped examples as trmhost plays them: each is refused in words that name it and what was
// wanted, and what the document holds stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tmtyp/document.h"
#include "tmtyp/format.h"
#include "tmtyp/objbase.h"
#include "tmtyp/parametricpart.h"
#include "win/eventlog.h"
#include "win/text.h"

#include "examplesession.h"

namespace {

class ValueExamples : public ExampleSession {};

// Every parameter of the part as "name=number text", in its order.
std::string ParametersOf(ITmIfaceEB98CA4F& part) {
    std::string text;
    for (INT i = 0; i < part.parameters.items.GetSize(); ++i) {
        const TmParamItem& item = part.parameters.items.ElementAt(i);
        text += trm::ToUtf8(trm::View(item.name.GetString())) + "=" + std::to_string(item.number) + " " +
                trm::ToUtf8(trm::View(item.text.GetString())) + "\n";
    }
    return text;
}

// The lines the property grid told that say a value was refused.
Strings Refused() {
    Strings refused;
    for (const std::string& line : trm::EventsOf("properties")) {
        if (line.find(" refused ") != std::string::npos)
            refused.push_back(line);
    }
    return refused;
}

bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The route's own values of its tube are refused as read-only, each by name and value, and the
// tube keeps every parameter it had; sizes below 0 and mistyped names typed at the terminal are
// refused in words, the session going on.
TEST_F(ValueExamples, ValuesTheRouteOwnsAndMistypedNamesAreRefusedByName) {
    ASSERT_EQ(Play("route.trms", trm::kInventorHost, "routevalues.trmdoc"), trm::host::kExitOk) << m_err.str();
    std::string before, after, typed;
    const auto tubeOf = [](ITmDocument& document, std::string& parameters) {
        const auto tubes = PartsNamed(document, u"Pipe");
        ASSERT_EQ(tubes.size(), 1u);
        parameters = ParametersOf(*tubes.front());
    };
    NewProcess();
    ASSERT_EQ(PlayTyped("tubevalues.txt", trm::kInventorHost, "routevalues.trmdoc",
                        [&](ITmDocument& document) { tubeOf(document, after); }),
              trm::host::kExitFailed)
        << m_err.str();
    const Strings refused = Refused();
    ASSERT_EQ(refused.size(), 5u);
    for (const char* name : {"rPipeLen", "widRoute", "PipelineType", "strTheName", "Tube_Series"}) {
        const std::string told = "property " + std::string(name) + " refused ";
        EXPECT_TRUE(std::any_of(refused.begin(), refused.end(), [&](const std::string& line) {
            return line.rfind(told, 0) == 0 && Holds(line, "(" + std::string(name) + " is read-only: the part sets it itself)");
        })) << told;
    }

    NewProcess();
    ASSERT_EQ(PlayText("clock +1\n", trm::kInventorHost, "routevalues.trmdoc",
                       [&](ITmDocument& document) { tubeOf(document, before); }),
              trm::host::kExitOk);
    EXPECT_EQ(after, before);

    NewProcess();
    TRMVariant author, format;
    EXPECT_EQ(PlayTyped("typedvalues.txt", trm::kInventorHost, "routevalues.trmdoc",
                        [&](ITmDocument& document) {
                            tubeOf(document, typed);
                            document.getProperty(u"Author", author);
                            document.getProperty(u"Format", format);
                        }),
              trm::host::kExitFailed);
    EXPECT_EQ(typed, before);
    EXPECT_EQ(trm::ToUtf8(trm::View(author.ToText().GetString())), "Petrov");
    EXPECT_EQ(trm::ToUtf8(trm::View(format.ToText().GetString())), "");
    const std::string error = m_err.str(), out = m_out.str();
    for (const char* refusal : {
             "the object refused \"-5\" for Dn; it keeps 25",
             "trmhost: command \"property\" failed: the object refused \"-3\" for s; it keeps 3",
             "the object refused \"2\" for Dn; it keeps 25",
             "trmhost: command \"property\" failed: the object refused \"13\" for s; it keeps 3",
             "trmhost: command \"property\" failed: property strTheName refused \"Tube\" (strTheName is read-only: the "
             "part sets it itself): it keeps Pipe",
             "The tube does not take Dn = 1000000000, s = 3: a tube's diameter Dn and wall s are numbers above 0 and at "
             "most 10000 mm",
             "The tube does not take Dn = 10001, s = 3: a tube's diameter Dn",
             "The tube does not take Dn = -5, s = 3: a tube's diameter Dn",
             "The tube does not take Dn = 30, s = 3: the tube's series has no tube of that diameter and wall. It keeps "
             "Dn = 25, s = 3.",
             "The tube does not take Dn = 25, s = 12.4999: the bore Dn - 2 s = 0.0002 mm must be at "
             "least 1 mm",
             "The tube does not take Dn = 6.0001, s = 3: the bore Dn - 2 s = 0.0001 mm",
             "trmhost: command \"sheetFormat\" failed: \"Designaton\" is not a title-block field; the fields are "
             "DrawingName, Designation, Format,",
             "trmhost: command \"documentProperty\" failed: \"Autor\" is not a title-block field;",
             "trmhost: command \"documentProperty\" failed: \"A9\" is not a sheet size: A0, A1, A2, A3 or A4",
             "trmhost: command \"sheetFormat\" failed: \"A9\" is not a sheet size: A0, A1, A2, A3 or A4",
             "trmhost: command \"grip\" failed: \"1e99\" is out of range: a grip's index is a whole number",
             "trmhost: command \"grip\" failed: \"2.5\" is not a whole number",
             "trmhost: command \"edit\" failed: its arguments are not what it takes (edit [object N|last|last-N])",
             "trmhost: command \"notification\" failed: no line of the notification list holds \"was removed\"",
             "trmhost: pick object 99: the active document has no such object",
         })
        EXPECT_TRUE(Holds(error, refusal) || Holds(out, refusal)) << refusal << " in\n" << error << out;
    for (const char* reason : {"the line begins with a byte order mark (U+FEFF)", "a carriage return (CR) at column 16 ends no line"})
        EXPECT_TRUE(Holds(error, reason)) << reason << " in\n" << error;
    EXPECT_EQ(trm::EventsOf("parameters"),
              Strings{"parameter 16022 refused 300 (it is out of its range: it takes a whole number from 1 to 255): it keeps 20"});
}

// A leader refuses a height, an oblique and a text style it cannot be drawn with, each with its
// message, and keeps its own; then takes a height and a style the drawing has.
TEST_F(ValueExamples, ALeaderRefusesValuesItCannotBeDrawnWith) {
    ASSERT_EQ(Play("route.trms", trm::kInventorHost, "leadervalues.trmdoc"), trm::host::kExitOk) << m_err.str();
    NewProcess();
    ASSERT_EQ(Play("positions.trms", trm::kInventorHost, "leadervalues.trmdoc"), trm::host::kExitOk) << m_err.str();
    NewProcess();
    std::string height, oblique, style;
    ASSERT_EQ(PlayTyped("leadervalues.txt", trm::kInventorHost, "leadervalues.trmdoc",
                   [&](ITmDocument& document) {
                       auto* leader = dynamic_cast<ITmEntity*>(document.objectAt(document.objectCount() - 1));
                       ASSERT_NE(leader, nullptr);
                       for (auto [name, text] : {std::pair{u"Text height", &height}, std::pair{u"Text oblique", &oblique},
                                                 std::pair{u"Text style", &style}}) {
                           TRMVariant value;
                           leader->GetProperty(name, value);
                           *text = trm::ToUtf8(trm::View(value.ToText().GetString()));
                       }
                   }),
              trm::host::kExitFailed)
        << m_err.str();
    EXPECT_EQ(height, "5");
    EXPECT_EQ(oblique, "0");
    EXPECT_EQ(style, "Standard");
    EXPECT_EQ(Refused().size(), 3u);
}

// A sheet's size typed as a word, A5 or an empty text is refused naming the sizes a sheet takes,
// and the sheet keeps its own through the undo of a size taken, a reopen by the other host kind,
// and a Russian session, which refuses in Russian.
TEST_F(ValueExamples, ASheetRefusesASizeNoSheetHasAndKeepsItsOwn) {
    std::string size;
    const auto sizeOf = [&size](ITmDocument& document) {
        auto* sheet = dynamic_cast<ITmFormat*>(document.objectAt(document.objectCount() - 1));
        ASSERT_NE(sheet, nullptr);
        size = trm::ToUtf8(trm::View(sheet->getText().GetString()));
    };
    ASSERT_EQ(PlayTyped("sheetsize.txt", trm::kInventorHost, "sheetsize.trmdoc", sizeOf), trm::host::kExitFailed)
        << m_err.str();
    EXPECT_EQ(size, "A3");
    for (const char* typed : {"\"xyz\"", "\"A5\"", "\"\""})
        EXPECT_TRUE(Holds(m_err.str(), typed + std::string(" is not a value Format takes (A0, A1, A2, A3 or A4); it keeps A3")))
            << typed << " in\n" << m_err.str();
    NewProcess();
    m_language = trm::host::Language::Russian;
    ASSERT_EQ(PlayTyped("sheetsizeru.txt", trm::kDwgHost, "sheetsize.trmdoc", sizeOf), trm::host::kExitFailed)
        << m_err.str();
    EXPECT_EQ(size, "A2");
    EXPECT_TRUE(Holds(m_err.str(), "\"A5\" — не значение, которое принимает Format (A0, A1, A2, A3 или A4); остаётся A3"))
        << m_err.str();
}

// Sizes no pipe can have, typed into the grid for a 2D pipe, are refused by the pipe with a
// message naming the value and its bounds (the example answers each by its words, so a message
// missing or worded otherwise fails the script) and the pipe keeps them; a diameter its wall, its
// cone and its bend hold is taken; what the pipe sets itself (its kind's name, its length) is
// read-only. A Russian session says the refusal in Russian.
TEST_F(ValueExamples, APipeRefusesSizesNoPipeCanHave) {
    std::string sizes;
    const auto sizesOf = [&sizes](ITmDocument& document) {
        sizes.clear();
        for (INT i = 0; i < document.objectCount(); ++i) {
            auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(document.objectAt(i));
            TmParamItem kind;
            if (!part || !part->parameters.Find(u"strTheName", kind) || kind.text != u"PipeWithExternalCone")
                continue;
            for (const char16_t* name : {u"Dn", u"s", u"B", u"D", u"rDn", u"rW", u"rD"})
                sizes += trm::ToUtf8(name) + "=" + std::to_string(Number(*part, name)) + " ";
        }
    };
    ASSERT_EQ(PlayTyped("pipevalues.txt", trm::kDwgHost, "pipevalues.trmdoc", sizesOf), trm::host::kExitFailed)
        << m_err.str();
    EXPECT_EQ(sizes, "Dn=16.000000 s=2.000000 B=20.000000 D=20.000000 rDn=12.000000 rW=2.000000 rD=20.000000 ");
    const Strings refused = Refused();
    ASSERT_EQ(refused.size(), 9u);
    for (const char* told : {"property rDn refused \"0\": it keeps 16", "property rDn refused \"-16\": it keeps 16",
                             "property B refused \"1e6\": it keeps 20", "property rW refused \"8\": it keeps 2",
                             "property s refused \"12\": it keeps 2", "property rD refused \"12\": it keeps 20",
                             "property rDn refused \"20\": it keeps 16",
                             "property strTheName refused \"Foo\" (strTheName is read-only: the part sets it itself): it "
                             "keeps PipeWithExternalCone",
                             "property rPipeLen refused \"-5\" (rPipeLen is read-only: the part sets it itself): it keeps "
                             "412.832"})
        EXPECT_NE(std::find(refused.begin(), refused.end(), told), refused.end()) << told;

    NewProcess();
    m_language = trm::host::Language::Russian;
    ASSERT_EQ(PlayTyped("pipevalues_ru.txt", trm::kDwgHost, "pipevalues.trmdoc", sizesOf), trm::host::kExitFailed)
        << m_err.str();
    EXPECT_EQ(sizes, "Dn=16.000000 s=2.000000 B=20.000000 D=20.000000 rDn=12.000000 rW=2.000000 rD=20.000000 ");
}

// The parts a 3D pipe's ends are joined to are read-only in the grid, and a fitting's diameter
// or length that is no size is refused in words; the pipe and its fittings keep what they held
// and the pipe still opens in its dialog.
TEST_F(ValueExamples, AJoinedPipesPartsAndItsFittingsSizesAreKept) {
    std::string before, after;
    const auto valuesOf = [](std::string& values) {
        return [&values](ITmDocument& document) {
            values.clear();
            for (INT i = 0; i < document.objectCount(); ++i) {
                if (auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(document.objectAt(i)))
                    values += ParametersOf(*part);
            }
        };
    };
    ASSERT_EQ(Play("pipe3d.trms", trm::kInventorHost, "pipe3d.trmdoc", valuesOf(before)), trm::host::kExitOk) << m_err.str();
    NewProcess();
    ASSERT_EQ(PlayTyped("pipe3dvalues.txt", trm::kInventorHost, "pipe3d.trmdoc", valuesOf(after)), trm::host::kExitFailed)
        << m_err.str();
    EXPECT_EQ(after, before);
    const Strings refused = Refused();
    for (const char* name : {"rIOitem1", "rIOitem2"}) {
        const std::string told = "property " + std::string(name) + " refused ";
        EXPECT_TRUE(std::any_of(refused.begin(), refused.end(), [&](const std::string& line) {
            return line.rfind(told, 0) == 0 && Holds(line, "(" + std::string(name) + " is read-only: the part sets it itself)");
        })) << told;
    }
}

}  // namespace
