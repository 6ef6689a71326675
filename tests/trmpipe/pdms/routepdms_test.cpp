// The PDMS import's reading and branch geometry: the example files, part types without regard
// to case, comma decimals, nodes merged within 1e-4, files refused as a whole (malformed, too
// large, not numbers), the sizes check, the branch frame, bend arcs and the route made of a
// branch.
#include <iconv.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "pdms/routepdms.h"
#include "route/route_test_support.h"
#include "win/files.h"

namespace {

constexpr double kPi = std::numbers::pi;
// The plant example's records described (see Describe): their length and hash.
constexpr size_t kPlantDescriptionSize = 547648;
constexpr unsigned long long kPlantDescriptionHash = 13115244024586509855ull;

class PdmsImport : public trm::test::DocumentTest {
protected:
    // The reasons of a refusal come from the plug-in's string tables.
    PdmsImport() { routetest::RegisterTrmPipeModule(); }

    // Reads the XML text through a file of the test's folder.
    INT Read(const std::string& xml) {
        const std::string path = TempDir() + "/pdms.xml";
        std::ofstream(path, std::ios::binary) << xml;
        return ReadFile(path);
    }
    INT ReadFile(const std::string& posixPath) {
        m_tool.fileName = trm::ToWindowsPath(posixPath).c_str();
        return m_tool.Parse();
    }
    static std::string Tube(const char* type, const char* start, const char* end, const char* d = "57") {
        return std::string("<element type=\"") + type + "\"><start " + start + "/><end " + end + "/><dia d=\"" + d +
               "\"/><thk s=\"3\"/></element>";
    }
    // A tube from the origin along X.
    static std::string UnitTube() { return Tube("TUBI", R"(X="0" Y="0" Z="0")", R"(X="1" Y="0" Z="0")"); }
    static std::string Pipe(const std::string& elements) {
        return "<?xml version=\"1.0\"?><Pipe><Branch name=\"B\">" + elements + "</Branch></Pipe>";
    }
    const PdmsBranch& Branch(INT index = 0) { return m_tool.branches.ElementAt(index); }

    CTmPDMSTool m_tool;
};

// UTF-8 text in another encoding.
std::string Recoded(const std::string& text, const char* encoding) {
    const iconv_t converter = iconv_open(encoding, "UTF-8");
    std::string in = text, out(text.size() * 4, '\0');
    char* inAt = in.data();
    char* outAt = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
    iconv_close(converter);
    out.resize(out.size() - outLeft);
    return out;
}

// Every value of the branches as text, each number with all its digits.
std::string Describe(const TrmArray<PdmsBranch>& branches) {
    std::string text;
    const auto number = [&text](double value) {
        char digits[32];
        std::snprintf(digits, sizeof digits, " %.17g", value);
        text += digits;
    };
    const auto point = [&](const TmGePoint3d& p) {
        number(p.x);
        number(p.y);
        number(p.z);
    };
    const auto parts = [&](const auto& list, auto extra) {
        for (INT i = 0; i < list.GetSize(); ++i) {
            const auto& part = list.ElementAt(i);
            text += "\n" + std::to_string(part.kind);
            point(part.start);
            point(part.end);
            extra(part);
        }
    };
    const auto sizes = [&](const PdmsTubi& part) {
        number(part.diameter);
        number(part.wall);
    };
    for (INT b = 0; b < branches.GetSize(); ++b) {
        const PdmsBranch& branch = branches.ElementAt(b);
        text += "\nbranch " + trm::ToUtf8(branch.name.GetString());
        parts(branch.tubes, sizes);
        parts(branch.valves, sizes);
        parts(branch.olets, sizes);
        parts(branch.bends, [&](const PdmsBend& bend) {
            point(bend.corner);
            number(bend.diameter);
            number(bend.wall);
            number(bend.radius);
        });
        parts(branch.tees, [&](const PdmsTee& tee) {
            point(tee.outletPosition);
            number(tee.diameter);
            number(tee.wall);
            number(tee.outletDiameter);
            number(tee.outletWall);
        });
        parts(branch.caps, [&](const PdmsCap& cap) { number(cap.diameter); });
        parts(branch.reducers, [&](const PdmsRedu& reducer) {
            number(reducer.inletDiameter);
            number(reducer.inletWall);
            number(reducer.outletDiameter);
            number(reducer.outletWall);
        });
        for (INT n = 0; n < branch.nodes.GetSize(); ++n) {
            const PdmsNode& node = branch.nodes.ElementAt(n);
            text += "\nnode";
            point(node.point);
            for (INT i = 0; i < node.parts.GetSize(); ++i)
                text += " " + std::to_string(node.parts.ElementAt(i).kind) + ":" +
                        std::to_string(node.parts.ElementAt(i).index);
        }
    }
    return text;
}

unsigned long long Fnv1a(const std::string& text) {
    unsigned long long hash = 14695981039346656037ull;
    for (const char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
}

// The small example: two branches with every part type, each part end shared by the next part.
TEST_F(PdmsImport, TheSmallExampleReadsEveryPartType) {
    ASSERT_EQ(ReadFile(std::string(TRM_SOURCE_DIR) + "/data/examples/pdms_small.xml"), 1);
    ASSERT_EQ(m_tool.branches.GetSize(), 2);
    const PdmsBranch& first = Branch(0);
    EXPECT_EQ(trm::ToUtf8(first.name.GetString()), "/PL-100/B1");
    EXPECT_EQ(first.tubes.GetSize(), 4);
    EXPECT_EQ(first.bends.GetSize(), 1);
    EXPECT_EQ(first.valves.GetSize(), 1);
    EXPECT_EQ(first.tees.GetSize(), 1);
    EXPECT_EQ(first.caps.GetSize(), 1);
    EXPECT_EQ(first.nodes.GetSize(), 9);  // eight parts in a row
    EXPECT_EQ(first.bends.ElementAt(0).radius, 85.5);
    const PdmsBranch& second = Branch(1);
    EXPECT_EQ(second.olets.GetSize(), 1);
    ASSERT_EQ(second.reducers.GetSize(), 1);
    EXPECT_EQ(second.reducers.ElementAt(0).inletDiameter, 89);
    EXPECT_EQ(second.reducers.ElementAt(0).outletWall, 3);
}

// "tubi" is a tube; "PIPE" is no part; a comma separates decimals; ends 0.00005 apart meet in
// one node, 0.001 apart they do not.
TEST_F(PdmsImport, TypesCommasAndNodeTolerance) {
    const std::string xml = Pipe(Tube("tubi", R"(X="0" Y="0" Z="0")", R"(X="100,5" Y="0" Z="0")") +
                                 Tube("PIPE", R"(X="0" Y="0" Z="0")", R"(X="1" Y="0" Z="0")") +
                                 Tube("Tubi", R"(X="100.50005" Y="0.00005" Z="-0.00005")", R"(X="200" Y="0" Z="0")") +
                                 Tube("TUBI", R"(X="200.001" Y="0" Z="0")", R"(X="300" Y="0" Z="0")"));
    ASSERT_EQ(Read(xml), 1);
    const PdmsBranch& branch = Branch();
    ASSERT_EQ(branch.tubes.GetSize(), 3);
    EXPECT_EQ(branch.tubes.ElementAt(0).end.x, 100.5);
    EXPECT_EQ(branch.nodes.GetSize(), 5);
    EXPECT_EQ(branch.nodes.ElementAt(1).parts.GetSize(), 2);
}

// Points far out (where the place index lumps coordinates together) still meet only within the
// tolerance: the ends at 1e300 and at 2e15 meet their twins, the end at 2e15 + 2 stays apart.
TEST_F(PdmsImport, FarPointsMeetOnlyWithinTheTolerance) {
    const std::string xml = Pipe(Tube("TUBI", R"(X="1e300" Y="0" Z="0")", R"(X="2e15" Y="-1e300" Z="0")") +
                                 Tube("TUBI", R"(X="2e15" Y="-1e300" Z="0")", R"(X="1e300" Y="0" Z="0")") +
                                 Tube("TUBI", R"(X="2000000000000002" Y="-1e300" Z="0")", R"(X="0" Y="0" Z="0")"));
    ASSERT_EQ(Read(xml), 1);
    const PdmsBranch& branch = Branch();
    ASSERT_EQ(branch.nodes.GetSize(), 4);
    EXPECT_EQ(branch.nodes.ElementAt(0).parts.GetSize(), 2);
    EXPECT_EQ(branch.nodes.ElementAt(1).parts.GetSize(), 2);
    EXPECT_EQ(branch.nodes.ElementAt(2).parts.GetSize(), 1);
}

// Ends within the tolerance meet across the borders of the place index on several axes at once
// (the borders lie at 0.3183... + n), and an end near two nodes joins the earlier one.
TEST_F(PdmsImport, EndsMeetAcrossIndexBordersAndJoinTheEarlierNode) {
    const std::string xml =
        Pipe(Tube("TUBI", R"(X="1.31826" Y="-2.68174" Z="0.31826")", R"(X="5" Y="5" Z="5")") +
             Tube("TUBI", R"(X="1.31835" Y="-2.68165" Z="0.31835")", R"(X="5.00015" Y="5" Z="5")") +
             Tube("TUBI", R"(X="5.00008" Y="5" Z="5")", R"(X="9" Y="9" Z="9")"));
    ASSERT_EQ(Read(xml), 1);
    const PdmsBranch& branch = Branch();
    ASSERT_EQ(branch.nodes.GetSize(), 4);
    EXPECT_EQ(branch.nodes.ElementAt(0).parts.GetSize(), 2);
    EXPECT_EQ(branch.nodes.ElementAt(1).parts.GetSize(), 2);  // (5, 5, 5) and the end 8e-5 from it
    EXPECT_EQ(branch.nodes.ElementAt(2).parts.GetSize(), 1);  // (5.00015, 5, 5): 1.5e-4 from the first
}

// A part whose numbers are no numbers, or whose child is missing, is left out with its points.
TEST_F(PdmsImport, PartsWithBadNumbersAreLeftOut) {
    const std::string xml =
        Pipe(Tube("TUBI", R"(X="0" Y="0" Z="0")", R"(X="10" Y="0" Z="0")", "5x7") +
             Tube("TUBI", R"(X="0" Y="0" Z="0")", R"(X="10" Y="0" Z="nan")") +
             Tube("TUBI", R"(X="0" Y="0" Z="0")", R"(X="1e999" Y="0" Z="0")") +
             "<element type=\"CAP\"><start X=\"0\" Y=\"0\" Z=\"0\"/><end X=\"1\" Y=\"0\" Z=\"0\"/></element>" +
             Tube("TUBI", R"(X="0" Y="0" Z="0")", R"(X=" 10 " Y="0" Z="0")"));
    ASSERT_EQ(Read(xml), 1);
    EXPECT_EQ(Branch().tubes.GetSize(), 1);
    EXPECT_EQ(Branch().caps.GetSize(), 0);
    EXPECT_EQ(Branch().nodes.GetSize(), 2);
}

// A part whose numbers cannot describe it is left out as an incomplete one is: a size that is
// not positive, a bend whose radius its ends cannot have.
TEST_F(PdmsImport, PartsNoGeometryCanTakeAreLeftOut) {
    const auto bend = [](const char* radius, const char* endY = "85.5") {
        return std::string("<element type=\"BEND\"><start X=\"1000\" Y=\"0\" Z=\"0\"/><end X=\"1085.5\" Y=\"") +
               endY + "\" Z=\"0\"/><Pos X=\"1085.5\" Y=\"0\" Z=\"0\"/><dia d=\"57\"/><thk s=\"3\"/><radi R=\"" +
               radius + "\"/></element>";
    };
    const std::string ends = R"(<start X="0" Y="0" Z="0"/><end X="0" Y="0" Z="9"/>)";
    const struct {
        const char* name;
        std::string part;
        bool kept;
    } cases[] = {
        {"a tube", Tube("TUBI", R"(X="0" Y="0" Z="0")", R"(X="10" Y="0" Z="0")"), true},
        {"a negative diameter", Tube("TUBI", R"(X="0" Y="0" Z="0")", R"(X="10" Y="0" Z="0")", "-89"), false},
        {"a zero diameter", Tube("OLET", R"(X="0" Y="0" Z="0")", R"(X="10" Y="0" Z="0")", "0"), false},
        {"a negative wall", "<element type=\"VALVE\">" + ends + R"(<dia d="57"/><thk s="-3"/></element>)", false},
        {"a cap of no diameter", "<element type=\"CAP\">" + ends + R"(<dia d="-0"/></element>)", false},
        {"a reducer of no inlet", "<element type=\"REDU\">" + ends + R"(<india d="0"/><inthk s="3"/><outthk s="3"/></element>)",
         false},
        {"a bend", bend("85.5"), true},
        {"a bend rounded in its last digit", bend("85.52"), true},
        {"a bend of a radius far beyond its ends", bend("1e9"), false},
        {"a bend of a negative radius", bend("-85.5"), false},
        {"a bend whose ends lie apart from the corner", bend("85.5", "300"), false},
        {"a straight bend", bend("85.5", "0"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Read(Pipe(c.part)), 1);
        const PdmsBranch& branch = Branch();
        const INT parts = branch.tubes.GetSize() + branch.bends.GetSize() + branch.valves.GetSize() +
                          branch.caps.GetSize() + branch.olets.GetSize() + branch.reducers.GetSize();
        EXPECT_EQ(parts, c.kept ? 1 : 0);
        EXPECT_EQ(branch.nodes.GetSize(), c.kept ? 2 : 0);
    }
}

// Every form of number gives the value the C++ library reads (a short form is read directly, a
// long or unusual one by the library): a comma as the separator, blanks around it, more digits
// than a double holds exactly, an exponent, a bare separator at either end, a negative zero.
TEST_F(PdmsImport, NumbersReadAsTheLibraryReadsThem) {
    const struct {
        const char* text;
        bool read;
        double value;
    } cases[] = {
        {"0.1", true, 0.1},
        {"-0,3", true, -0.3},
        {" 7,25\t", true, 7.25},
        {"00012.5000", true, 12.5},
        {"2.675", true, 2.675},
        {"123456789012345", true, 123456789012345.0},
        {"9007199254740993", true, 9007199254740993.0},
        {"123456789012345678901234567890", true, 123456789012345678901234567890.0},
        {"0.0000000000000001", true, 1e-16},
        {"5.", true, 5.0},
        {",5", true, 0.5},
        {"1e3", true, 1000.0},
        {"1e-400", true, 0.0},  // too small to tell from 0: read as 0, its sign kept
        {"-1e-400", true, -0.0},
        {"1e400", false, 0},
        {"-0", true, -0.0},
        {"+5", true, 5.0},
        {"+-1000", false, 0},
        {"-+5", false, 0},
        {"++5", false, 0},
        {"1,5,3", false, 0},
        {"- 5", false, 0},
        {"1 5", false, 0},
        {".", false, 0},
        {"-", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string end = std::string("X=\"") + c.text + "\" Y=\"0\" Z=\"0\"";
        ASSERT_EQ(Read(Pipe(Tube("TUBI", R"(X="0" Y="0" Z="0")", end.c_str()))), 1);
        ASSERT_EQ(Branch().tubes.GetSize(), c.read ? 1 : 0);
        if (!c.read)
            continue;
        const double x = Branch().tubes.ElementAt(0).end.x;
        EXPECT_EQ(x, c.value);
        EXPECT_EQ(std::signbit(x), std::signbit(c.value));
    }
}

// Every plain number of up to 17 digits, the separator at each place, signed or not, odd and
// even counts of digits on both sides of it, gives what the C library reads from it: the short
// ones are read directly, the long ones by the library.
TEST_F(PdmsImport, PlainNumbersOfEveryLengthReadAsStrtod) {
    const std::string kDigits = "98765432109876543";
    std::vector<std::string> texts;
    for (size_t length = 1; length <= kDigits.size(); ++length) {
        const std::string digits = kDigits.substr(kDigits.size() - length);
        for (size_t point = 1; point <= length; ++point) {
            const std::string number = digits.substr(0, point) + (point < length ? "." + digits.substr(point) : "");
            texts.push_back(number);
            texts.push_back("-" + number);
        }
    }
    for (const char* text : {"0", "-0", "+7", "0.5", "00.000", "1.0000000000001", "9007199254740993", "0.3",
                             "2.675", "1e-5", "1E5", "-1.5e+3", "1.7976931348623157e308"})
        texts.push_back(text);
    std::string elements;
    for (const std::string& text : texts)
        elements += Tube("TUBI", R"(X="0" Y="0" Z="0")", ("X=\"" + text + "\" Y=\"0\" Z=\"0\"").c_str());
    ASSERT_EQ(Read(Pipe(elements)), 1);
    ASSERT_EQ(Branch().tubes.GetSize(), static_cast<INT>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) {
        const double expected = std::strtod(texts[i].c_str(), nullptr);
        const double x = Branch().tubes.ElementAt(static_cast<INT>(i)).end.x;
        EXPECT_EQ(x, expected) << texts[i];
        EXPECT_EQ(std::signbit(x), std::signbit(expected)) << texts[i];
    }
}

// A node where more parts meet than a node keeps in itself keeps them all, in the order read,
// and so does a copy of the branch.
TEST_F(PdmsImport, ACrowdedNodeKeepsEveryPart) {
    std::string elements;
    for (int i = 1; i <= 6; ++i)
        elements += Tube("TUBI", R"(X="0" Y="0" Z="0")", ("X=\"" + std::to_string(i) + "\" Y=\"1\" Z=\"0\"").c_str());
    ASSERT_EQ(Read(Pipe(elements)), 1);
    const PdmsBranch copy = Branch();
    for (const PdmsBranch* branch : {&Branch(), &copy}) {
        ASSERT_EQ(branch->nodes.GetSize(), 7);
        const PdmsNode& centre = branch->nodes.ElementAt(0);
        ASSERT_EQ(centre.parts.GetSize(), 6);
        for (INT i = 0; i < 6; ++i) {
            EXPECT_EQ(centre.parts.ElementAt(i).kind, kPdmsTubi);
            EXPECT_EQ(centre.parts.ElementAt(i).index, i);
        }
        EXPECT_EQ(branch->nodes.ElementAt(6).parts.ElementAt(0).index, 5);
    }
}

// Files refused as a whole: nothing of them is kept, and the reason names the line of a
// syntax error. A document element other than "Pipe" reads as empty.
TEST_F(PdmsImport, RefusedFilesKeepNothing) {
    const std::string truncated = Pipe(Tube("TUBI", R"(X="0" Y="0" Z="0")", R"(X="10" Y="0" Z="0")"));
    ASSERT_EQ(Read(truncated), 1);
    ASSERT_EQ(m_tool.branches.GetSize(), 1);
    EXPECT_LT(Read("<?xml version=\"1.0\"?>\n<Pipe>\n<Branch name=\"B\">\n<element type=\"TUBI\"><start X=\"0\""), 0);
    EXPECT_EQ(m_tool.branches.GetSize(), 0);
    EXPECT_NE(trm::ToUtf8(m_tool.errorText.GetString()).find("line 4"), std::string::npos);

    // An entity of a document type is never expanded: its reference stays as written.
    const std::string entity = "<?xml version=\"1.0\"?><!DOCTYPE Pipe [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                               "<Pipe><Branch name=\"&x;\"/></Pipe>";
    ASSERT_EQ(Read(entity), 1);
    ASSERT_EQ(m_tool.branches.GetSize(), 1);
    EXPECT_EQ(trm::ToUtf8(Branch().name.GetString()), "&x;");

    ASSERT_EQ(Read("<Pipes><Branch name=\"B\"/></Pipes>"), 1);
    EXPECT_EQ(m_tool.branches.GetSize(), 0);

    const std::string large = TempDir() + "/large.xml";
    std::ofstream(large) << "<Pipe/>";
    std::filesystem::resize_file(large, kPdmsMaxFileBytes + 1);
    EXPECT_LT(ReadFile(large), 0);
    EXPECT_NE(trm::ToUtf8(m_tool.errorText.GetString()).find("64 MB"), std::string::npos);
    m_tool.fileName = u"C:\\no\\such\\file.xml";
    EXPECT_LT(m_tool.Parse(), 0);
}

// The plant example reads to the records it always read to (the figures were taken from the
// reading through the library's tree alone), whether the file is read plainly or, an instruction
// after its declaration, by the library.
TEST_F(PdmsImport, ThePlantReadsToTheSameRecordsEitherWay) {
    const std::string plant = std::string(TRM_SOURCE_DIR) + "/data/examples/pdms_plant.xml";
    ASSERT_EQ(ReadFile(plant), 1);
    ASSERT_EQ(m_tool.branches.GetSize(), 150);
    const std::string plain = Describe(m_tool.branches);
    EXPECT_EQ(plain.size(), kPlantDescriptionSize);
    EXPECT_EQ(Fnv1a(plain), kPlantDescriptionHash);

    std::ifstream in(plant, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    text.insert(text.find("?>") + 2, "<?generator pdmsgen?>");
    ASSERT_EQ(Read(text), 1);
    EXPECT_TRUE(plain == Describe(m_tool.branches));
}

// What the library changes in a value (references, tabs and line breaks) reads as before, also
// when the file's first branches were read plainly; the branches are not read twice.
TEST_F(PdmsImport, ReferencesAndBreaksInValuesReadAsTheLibraryGivesThem) {
    const std::string first = "<Branch name=\"A\">" + UnitTube() +
                              "</Branch>";
    const std::string second =
        "<Branch name=\"B&amp;C &#x416;\">" +
        Tube("TU&#66;I", "X=\"&#49;0\" Y=\"\t2\" Z=\"3\r\n\"", R"(X="1&#46;5" Y="0" Z="0")", "5&#55;") + "</Branch>";
    ASSERT_EQ(Read("<Pipe>" + first + second + "</Pipe>"), 1);
    ASSERT_EQ(m_tool.branches.GetSize(), 2);
    EXPECT_EQ(trm::ToUtf8(Branch(1).name.GetString()), "B&C \xD0\x96");
    ASSERT_EQ(Branch(1).tubes.GetSize(), 1);
    const PdmsTubi& tube = Branch(1).tubes.ElementAt(0);
    EXPECT_EQ(tube.start, TmGePoint3d(10, 2, 3));
    EXPECT_EQ(tube.end.x, 1.5);
    EXPECT_EQ(tube.diameter, 57);
}

// Which elements are read: the branches of the document element "Pipe", none of another; and
// what lies deeper than the parts' children, or under other names, is passed over.
TEST_F(PdmsImport, OnlyPipesAtTheTopAndTheirBranchesAreRead) {
    const std::string tube = UnitTube();
    const std::string branch = "<Branch name=\"B\">" + tube + "</Branch>";
    const struct {
        const char* name;
        std::string text;
        INT branches;
        INT tubes;  // of the first branch
    } cases[] = {
        {"a pipe", "<Pipe>" + branch + branch + "</Pipe><!-- end -->", 2, 1},
        {"another document element", "<Other><Pipe>" + branch + "</Pipe></Other>", 0, 0},
        {"branches under other names",
         "<Pipe><Group>" + branch + "</Group><Branch name=\"C\"><Group>" + tube + "</Group></Branch></Pipe>", 1, 0},
        // Kept without its parts, only to be named to the person as not imported.
        {"a branch without a name", "<Pipe><Branch>" + tube + "</Branch>" + branch + "</Pipe>", 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Read(c.text), 1);
        ASSERT_EQ(m_tool.branches.GetSize(), c.branches);
        if (c.branches > 0) {
            EXPECT_EQ(Branch(0).tubes.GetSize(), c.tubes);
        }
    }
    EXPECT_EQ(trm::ToUtf8(Branch(1).name.GetString()), "B");
    ASSERT_EQ(m_tool.branchRefusals.size(), 2u);
    EXPECT_FALSE(m_tool.branchRefusals[0].IsEmpty());
    EXPECT_TRUE(m_tool.branchRefusals[1].IsEmpty());
}

// Wrong files, read plainly up to the fault, are refused whole with the line of the fault.
TEST_F(PdmsImport, WrongFilesAreRefusedAtTheirLine) {
    const std::string tube = UnitTube();
    const std::string head = "<?xml version=\"1.0\"?>\n<Pipe>\n<Branch name=\"B\">\n" + tube + "\n";
    const struct {
        const char* name;
        std::string text;
        const char* line;
    } cases[] = {
        {"wrong nesting", head + "<element></Branch>\n</element></Pipe>", "line 5"},
        {"unquoted value", head + "</Branch>\n<Branch name=B>", "line 6"},
        {"attributes run together", head + tube + "\n<element type=\"TUBI\"name=\"x\"/>", "line 6"},
        {"unclosed", head + "</Branch>\n", "line 5"},
        {"a second document element", head + "</Branch>\n</Pipe>\n<Pipe>" + tube + "</Pipe>", "line 7"},
        {"text after the document element", head + "</Branch>\n</Pipe>\nmore", "line 7"},
        {"a 0 byte after the document element", head + "</Branch>\n</Pipe>\n" + std::string(1, '\0') + "<Pipe/>",
         "line 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(Read(c.text), 0);
        EXPECT_EQ(m_tool.branches.GetSize(), 0);
        EXPECT_NE(trm::ToUtf8(m_tool.errorText.GetString()).find(c.line), std::string::npos)
            << trm::ToUtf8(m_tool.errorText.GetString());
    }
}

// A file that ends while its elements are open is called cut short, naming the innermost open
// element and the line it opens on, wherever the cut falls; an end tag of another element at the
// end is no cut.
TEST_F(PdmsImport, FilesCutShortNameTheElementLeftOpen) {
    const std::string head = "<?xml version=\"1.0\"?>\n<Pipe>\n<Branch name=\"B\">\n" + UnitTube() + "\n";
    const struct {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"after a whole part", head, "cut short (incomplete): it ends on line 4 while its element <Branch>, opened on line 3"},
        {"within a part's start tag", head + "<element type=\"TUBI\" na", "<Branch>, opened on line 3"},
        {"within a value", head + "<element type=\"TU", "<Branch>, opened on line 3"},
        {"within a part", head + "<element type=\"TUBI\">\n<start X=\"0\"/>", "ends on line 6 while its element <element>, opened on line 5"},
        {"within an end tag", head + "</Bran", "<Branch>, opened on line 3"},
        {"within a comment", head + "<!-- a note", "<Branch>, opened on line 3"},
        {"within text", head + "some text", "<Branch>, opened on line 3"},
        {"after the branch", head + "</Branch>\n</Pi", "ends on line 6 while its element <Pipe>, opened on line 2"},
        {"an end tag of another element", head + "</Pipe>", "an end tag does not match its start tag (line 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(Read(c.text), 0);
        EXPECT_EQ(m_tool.branches.GetSize(), 0);
        EXPECT_NE(trm::ToUtf8(m_tool.errorText.GetString()).find(c.says), std::string::npos)
            << trm::ToUtf8(m_tool.errorText.GetString());
    }
}

// Files refused for their start say why in their own words: the mark of UTF-8 twice, a text of
// UTF-16 or UTF-32 (told by its mark or by its first '<') whose declaration names another
// encoding. A text of UTF-16 or UTF-32 is read as any other: its names come in whole, and a 0
// unit with a second element after the document's, or units cut in half, are refused.
TEST_F(PdmsImport, MarksAndWideTextsAreReadOrRefusedForWhatTheyAre) {
    const std::string name = "\xD0\xA2\xD1\x80\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0-1";  // "Трасса-1"
    const auto file = [&](const char* encoding, const std::string& after = "") {
        return std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\n<Pipe><Branch name=\"" + name +
               "\">" + UnitTube() + "</Branch>\n</Pipe>" + after;
    };
    const auto wide = [](const std::string& mark, const char* units, const std::string& text) {
        return mark + Recoded(text, units);
    };
    const std::string zeroAndRoot = std::string(1, '\0') + "<Pipe/>";
    const struct {
        const char* name;
        std::string text;
        const char* says;  // empty: read
    } cases[] = {
        {"the mark of UTF-8 twice", "\xEF\xBB\xBF\xEF\xBB\xBF" + file("UTF-8"), "byte order mark of UTF-8 twice"},
        {"the mark of UTF-16 with UTF-8 declared", wide("\xFF\xFE", "UTF-16LE", file("UTF-8")),
         "written in UTF-16, as its bytes show, while its declaration names the encoding UTF-8"},
        {"UTF-8 with windows-1251 declared", file("windows-1251"),
         "written in UTF-8, as its bytes show, while its declaration names the encoding windows-1251"},
        {"UTF-16 without a mark, windows-1251 declared", wide("", "UTF-16LE", file("windows-1251")),
         "written in UTF-16, as its bytes show, while its declaration names the encoding windows-1251"},
        {"the mark of UTF-32 with windows-1251 declared", wide(std::string("\xFF\xFE\0\0", 4), "UTF-32LE", file("windows-1251")),
         "written in UTF-32, as its bytes show, while its declaration names the encoding windows-1251"},
        {"UTF-16 with a 0 unit and a second element", wide("\xFF\xFE", "UTF-16LE", file("UTF-16", "\n" + zeroAndRoot)),
         "0 byte (line 4)"},
        {"UTF-16 cut within a unit", wide("\xFE\xFF", "UTF-16BE", file("UTF-16")).substr(0, 101),
         "not text of its encoding UTF-16"},
        {"the mark of UTF-16 with UTF-16 declared", wide("\xFF\xFE", "UTF-16LE", file("UTF-16")), ""},
        {"the mark of UTF-16BE with UTF-16BE declared", wide("\xFE\xFF", "UTF-16BE", file("UTF-16BE")), ""},
        {"UTF-16 without a mark", wide("", "UTF-16BE", file("UTF-16")), ""},
        {"UTF-32 without a mark", wide("", "UTF-32LE", file("UTF-32")), ""},
        // UTF-32 behind the mark of UTF-16: a text of UTF-16 whose every other unit is 0
        {"UTF-32 behind the mark of UTF-16", wide("\xFF\xFE", "UTF-32LE", file("UTF-32")), "0 byte (line 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reason = (Read(c.text), trm::ToUtf8(m_tool.errorText.GetString()));
        if (*c.says) {
            EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
            EXPECT_EQ(m_tool.branches.GetSize(), 0);
            continue;
        }
        ASSERT_EQ(m_tool.branches.GetSize(), 1) << reason;
        EXPECT_EQ(trm::ToUtf8(Branch().name.GetString()), name);
    }
}

// A file in a Russian single-byte encoding reads as its declaration says; one whose encoding is
// unknown, or whose bytes are not of it (UTF-8 among them), is refused naming the encoding.
TEST_F(PdmsImport, DeclaredEncodingsAreReadOrRefusedByName) {
    const std::string name = "\xD0\xA2\xD1\x80\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0-1";  // "Трасса-1"
    const auto file = [&](const char* encoding, const std::string& branchName) {
        return std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\n<Pipe><Branch name=\"" + branchName +
               "\">" + UnitTube() + "</Branch></Pipe>";
    };
    for (const char* encoding : {"windows-1251", "KOI8-R", "ISO-8859-5", "UTF-8"}) {
        SCOPED_TRACE(encoding);
        const std::string bytes = std::string(encoding) == "UTF-8" ? name : Recoded(name, encoding);
        ASSERT_EQ(Read(file(encoding, bytes)), 1);
        ASSERT_EQ(m_tool.branches.GetSize(), 1);
        EXPECT_EQ(trm::ToUtf8(Branch().name.GetString()), name);
    }
    const struct {
        const char* encoding;
        std::string name;
        const char* mark = "";
    } refused[] = {{"x-no-such-encoding", "B"}, {"x-unknown", "B"}, {"US-ASCII", "\xD2\xF0"},
                   // windows-1251 bytes in a file that says it is UTF-8, or UTF-16 while it is not
                   {"UTF-8", "\xD2\xF0\xE0\xF1\xF1\xE0-1"},
                   {"utf-16", "\xD2\xF0\xE0\xF1\xF1\xE0-1"},
                   // names no encoding is spelled with, though the conversion would act on them
                   {"windows-1251//IGNORE", "\xD2\xF0"},
                   {"UTF-8//IGNORE", "\xD2\xF0"},
                   {"windows-1251 ", "\xD2\xF0"},
                   // the mark of UTF-8 before a declaration of another encoding, either text
                   {"windows-1251", name, "\xEF\xBB\xBF"},
                   {"windows-1251", "\xD2\xF0\xE0\xF1\xF1\xE0-1", "\xEF\xBB\xBF"},
                   {"ISO-8859-1", "B", "\xEF\xBB\xBF"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.encoding);
        EXPECT_LT(Read(c.mark + file(c.encoding, c.name)), 0);
        EXPECT_EQ(m_tool.branches.GetSize(), 0);
        const std::string reason = trm::ToUtf8(m_tool.errorText.GetString());
        EXPECT_NE(reason.find(c.encoding), std::string::npos);
        EXPECT_EQ(reason.find("byte order mark") != std::string::npos, *c.mark != '\0') << reason;
    }
    // Latin-1 reads as Latin-1 by any name the conversion knows it by.
    for (const char* encoding : {"ISO-8859-1", "iso8859-1", "ISO_8859-1", "latin1", "CP1252"}) {
        SCOPED_TRACE(encoding);
        ASSERT_EQ(Read(file(encoding, "M\xFCller")), 1);
        EXPECT_EQ(trm::ToUtf8(Branch().name.GetString()), "M\xC3\xBCller");
    }
    // The mark with a declaration that names UTF-8, or none, is read.
    for (const char* encoding : {"UTF-8", "utf8"}) {
        ASSERT_EQ(Read("\xEF\xBB\xBF" + file(encoding, name)), 1);
        EXPECT_EQ(trm::ToUtf8(Branch().name.GetString()), name);
    }
}

// Sizes: one diameter and one wall throughout; a second diameter is reported, the first kept.
TEST_F(PdmsImport, SizesOfABranch) {
    ASSERT_EQ(ReadFile(std::string(TRM_SOURCE_DIR) + "/data/examples/pdms_small.xml"), 1);
    const PdmsBranchSizes first = CheckTubeSizes(Branch(0));
    EXPECT_TRUE(first.uniform);
    EXPECT_EQ(first.diameter, 57);
    EXPECT_EQ(first.wall, 3);
    const PdmsBranchSizes second = CheckTubeSizes(Branch(1));
    EXPECT_FALSE(second.uniform);  // a reducer to a smaller wall
    EXPECT_EQ(second.diameter, 89);
}

// The frame of a one-tube branch starts at the tube's start with X along it; a tube whose
// start is joined to another part starts the frame at its free end, X pointing into it.
TEST_F(PdmsImport, TheBranchFrameStartsAtAFreeTubeEnd) {
    ASSERT_EQ(Read(Pipe(Tube("TUBI", R"(X="10" Y="20" Z="30")", R"(X="10" Y="20" Z="130")"))), 1);
    PdmsFrame frame = ComputeBranchFrame(Branch(), m_tool.tolerance);
    EXPECT_EQ(frame.origin, TmGePoint3d(10, 20, 30));
    EXPECT_EQ(frame.x, TmGeVector3d(0, 0, 1));
    EXPECT_NEAR(frame.x.dotProduct(frame.y), 0, 1e-12);
    EXPECT_NEAR((frame.z - frame.x.crossProduct(frame.y)).length(), 0, 1e-12);

    const std::string valveFirst =
        "<element type=\"VALVE\"><start X=\"0\" Y=\"0\" Z=\"0\"/><end X=\"50\" Y=\"0\" Z=\"0\"/><dia d=\"57\"/>"
        "<thk s=\"3\"/></element>" +
        Tube("TUBI", R"(X="150" Y="0" Z="0")", R"(X="50" Y="0" Z="0")");
    ASSERT_EQ(Read(Pipe(valveFirst)), 1);
    frame = ComputeBranchFrame(Branch(), m_tool.tolerance);
    EXPECT_EQ(frame.origin, TmGePoint3d(150, 0, 0));
    EXPECT_EQ(frame.x, TmGeVector3d(-1, 0, 0));
}

// A 90 degree bend: the centre where the normals at its ends meet, the bend's radius, a
// quarter turn from the start.
TEST_F(PdmsImport, BendArcsTurnAboutTheirCentre) {
    PdmsBend bend;
    bend.start = TmGePoint3d(1000, 0, 0);
    bend.corner = TmGePoint3d(1085.5, 0, 0);
    bend.end = TmGePoint3d(1085.5, 85.5, 0);
    bend.radius = 85.5;
    TmGeCircArc3d arc;
    ASSERT_TRUE(PdmsBendArc(bend, arc));
    EXPECT_NEAR((arc.center() - TmGePoint3d(1000, 85.5, 0)).length(), 0, 1e-9);
    EXPECT_NEAR(arc.endAng() - arc.startAng(), kPi / 2, 1e-9);
    EXPECT_NEAR((arc.startPoint() - bend.start).length(), 0, 1e-6);
    EXPECT_NEAR((arc.endPoint() - bend.end).length(), 0, 1e-6);
    bend.end = TmGePoint3d(1171, 0, 0);
    EXPECT_FALSE(PdmsBendArc(bend, arc));
}

// A branch becomes route points at its nodes and segments for its tubes and bends.
TEST_F(PdmsImport, ABranchBecomesRoutePointsAndSegments) {
    ASSERT_EQ(ReadFile(std::string(TRM_SOURCE_DIR) + "/data/examples/pdms_small.xml"), 1);
    PdmsBranch branch = Branch(0);
    TmRouteManager route;
    const PdmsFrame frame = ComputeBranchFrame(branch, m_tool.tolerance);
    ASSERT_TRUE(route.SetCoordinateSystem(frame.origin, frame.x, frame.y, frame.z));
    EXPECT_EQ(BuildBranchGeometry(branch, route), 5);  // four tubes and the bend
    TrmArray<INT> points, segments;
    route.GetPointIds(points);
    route.GetSegmentIds(segments);
    EXPECT_EQ(points.GetSize(), 9);
    EXPECT_EQ(segments.GetSize(), 5);
    for (INT i = 0; i < branch.nodes.GetSize(); ++i)
        EXPECT_GE(branch.nodes.ElementAt(i).routePointId, 0) << i;
}

}  // namespace
