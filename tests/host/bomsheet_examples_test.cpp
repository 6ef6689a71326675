// The Bomsheet example scripts played as trmhost plays them (the plug-ins loaded, the host of the
// script's kind, each script a session of its own on the document the one before saved), and
// what they leave: leaders whose aligned balloons stand apart, and title fields asked for at
// export that reach the drawing table, the workbook and the DBF file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tmtyp/context.h"
#include "tmtyp/document.h"
#include "tmtyp/drawcontext.h"
#include "tmtyp/format.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/table.h"
#include "trmhost/host.h"
#include "trmhost/platformsession.h"
#include "trmtest/fixture.h"
#include "win/eventlog.h"
#include "win/text.h"

#include "examplesession.h"

namespace {

class BomsheetExamples : public ExampleSession {
protected:
    // Plays the examples one after the other as `./run demo` does, each in a new process on
    // `document`, then runs `inspect` on the document the last one leaves open. The exit codes.
    std::vector<int> PlayInTurn(const std::vector<std::string>& examples, trm::HostIdentity host,
                                const std::string& document, std::function<void(ITmDocument&)> inspect) {
        std::vector<int> codes;
        for (std::size_t i = 0; i < examples.size(); ++i) {
            NewProcess();
            codes.push_back(Play(examples[i], host, document, i + 1 == examples.size() ? inspect : nullptr));
        }
        return codes;
    }
};

// The box in the drawing plane that a leader's balloons take: every circle and every arc of its
// drawing as the whole circle it lies on (a wide balloon's two half circles give its ends).
struct Box {
    double left = 1e300, bottom = 1e300, right = -1e300, top = -1e300;
    bool Empty() const { return left > right; }
    bool Overlaps(const Box& other) const {
        constexpr double kTouch = 1e-6;
        return left < other.right - kTouch && other.left < right - kTouch && bottom < other.top - kTouch &&
               other.bottom < top - kTouch;
    }
};

// A position leader draws its leader line (a drawn leader) and its balloons; the box of the
// balloons, empty for any other entity.
Box BalloonBox(const std::vector<TmDrawnItem>& drawn) {
    Box box;
    if (std::none_of(drawn.begin(), drawn.end(), [](const TmDrawnItem& item) { return item.kind == kDrawnLeader; }))
        return box;
    for (const TmDrawnItem& item : drawn) {
        if (item.kind != kDrawnCircle && item.kind != kDrawnArc)
            continue;
        const double rx = item.numbers[0];
        const double ry = item.kind == kDrawnArc ? item.numbers[1] : rx;
        box.left = std::min(box.left, item.points[0].x - rx);
        box.right = std::max(box.right, item.points[0].x + rx);
        box.bottom = std::min(box.bottom, item.points[0].y - ry);
        box.top = std::max(box.top, item.points[0].y + ry);
    }
    return box;
}

std::vector<Box> LeaderBalloons(ITmDocument& document) {
    std::vector<Box> boxes;
    for (INT i = 0; i < document.objectCount(); ++i) {
        auto* entity = dynamic_cast<ITmEntity*>(document.objectAt(i));
        const Box box = entity ? BalloonBox(trm::DrawingOf(*entity)) : Box();
        if (!box.Empty())
            boxes.push_back(box);
    }
    return boxes;
}

// The texts the leaders' balloons show, leader by leader.
std::vector<std::string> BalloonTexts(ITmDocument& document) {
    std::vector<std::string> texts;
    for (INT i = 0; i < document.objectCount(); ++i) {
        auto* entity = dynamic_cast<ITmEntity*>(document.objectAt(i));
        const std::vector<TmDrawnItem> drawn = entity ? trm::DrawingOf(*entity) : std::vector<TmDrawnItem>();
        if (std::none_of(drawn.begin(), drawn.end(), [](const TmDrawnItem& item) { return item.kind == kDrawnLeader; }))
            continue;
        for (const TmDrawnItem& item : drawn) {
            if (item.kind == kDrawnText)
                texts.push_back(trm::ToUtf8(item.text.GetString()));
        }
    }
    return texts;
}

// The route built, then the leaders placed and aligned, as the demo plays them: nothing draws a
// leader before "PosAlign" measures it, yet the balloons of the row stand side by side.
TEST_F(BomsheetExamples, AlignedBalloonsStandApart) {
    std::vector<Box> balloons;
    const std::vector<int> codes = PlayInTurn({"route.trms", "positions.trms"}, trm::kInventorHost, "positions.trmdoc",
                                              [&](ITmDocument& document) { balloons = LeaderBalloons(document); });
    ASSERT_EQ(codes, (std::vector<int>{0, 0})) << m_err.str();
    ASSERT_EQ(balloons.size(), 3u);
    for (std::size_t a = 0; a < balloons.size(); ++a) {
        for (std::size_t b = a + 1; b < balloons.size(); ++b)
            EXPECT_FALSE(balloons[a].Overlaps(balloons[b])) << "the balloons of leaders " << a << " and " << b;
    }
}

// What a command prints on its standard output.
std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, read);
        pclose(pipe);
    }
    return text;
}

// Every text of the document's drawing tables, one a line.
std::string TableTexts(ITmDocument& document) {
    std::string texts;
    for (INT i = 0; i < document.objectCount(); ++i) {
        TComQIPtr<ITmTable> table(static_cast<IUnknown*>(document.objectAt(i)));
        for (INT row = 0; table && row < table->getRowCount(); ++row) {
            for (INT column = 0; column < table->getColumnCount(); ++column) {
                TrmStringW text;
                if (SUCCEEDED(table->getCellText(row, column, text)) && !text.IsEmpty())
                    texts += trm::ToUtf8(text.GetString()) + "\n";
            }
        }
    }
    return texts;
}

// The title fields asked for at each export, as the host offers them once its drafting styles
// follow a standard: the designation keeps its 'С' and loses only its " СБ", and the values reach
// the drawing table, the workbook's cells and the DBF's rows, as independent readers see them.
TEST_F(BomsheetExamples, TitleFieldsReachEveryExportedFile) {
    std::string tables;
    const std::vector<int> codes = PlayInTurn({"speceditor.trms", "spectitles.trms"}, trm::kInventorHost, "titles.trmdoc",
                                              [&](ITmDocument& document) { tables = TableTexts(document); });
    ASSERT_EQ(codes, (std::vector<int>{0, 0})) << m_err.str();
    EXPECT_NE(tables.find("СТП.100.001\n"), std::string::npos) << tables;
    EXPECT_NE(tables.find("Gear unit\n"), std::string::npos) << tables;

    std::string workbook;
    for (const auto& entry : std::filesystem::directory_iterator(TempDir())) {
        if (entry.path().extension() == ".xlsx")
            workbook = entry.path().string();
    }
    ASSERT_FALSE(workbook.empty()) << "the workbook was written";
    const std::string cells = Output("/usr/bin/python3 -c \"import openpyxl, sys\n"
                                     "for sheet in openpyxl.load_workbook(sys.argv[1]):\n"
                                     "    for row in sheet.iter_rows():\n"
                                     "        for cell in row:\n"
                                     "            if cell.value is not None: print(cell.value)\" '" +
                                     workbook + "'");
    EXPECT_NE(cells.find("СТП.100.001\n"), std::string::npos) << cells;
    EXPECT_NE(cells.find("Ivanov\n"), std::string::npos) << cells;

    const std::string rows = Output("/usr/bin/python3 '" DBFREAD_SCRIPT "' '" + TempDir() + "/build/demo/titles.dbf'");
    EXPECT_NE(rows.find("|СТП.100.001|Gear unit|"), std::string::npos) << rows;
    EXPECT_NE(rows.find("AWT|||||"), std::string::npos) << rows;
    EXPECT_NE(rows.find("|Ivanov|"), std::string::npos) << rows;
}

// The texts of the first position leader's drawing, in the order it draws them.
std::vector<std::string> FirstLeaderTexts(ITmDocument& document) {
    for (INT i = 0; i < document.objectCount(); ++i) {
        auto* entity = dynamic_cast<ITmEntity*>(document.objectAt(i));
        const std::vector<TmDrawnItem> drawn = entity ? trm::DrawingOf(*entity) : std::vector<TmDrawnItem>();
        if (std::none_of(drawn.begin(), drawn.end(), [](const TmDrawnItem& item) { return item.kind == kDrawnLeader; }))
            continue;
        std::vector<std::string> texts;
        for (const TmDrawnItem& item : drawn) {
            if (item.kind == kDrawnText)
                texts.push_back(trm::ToUtf8(item.text.GetString()));
        }
        return texts;
    }
    return {};
}

// The position editor's "Add position" reaches the records' list through the library's export,
// as the host loads it: the record chosen there becomes the leader's second balloon.
TEST_F(BomsheetExamples, ARecordChosenFromThePositionListJoinsTheLeader) {
    std::vector<std::string> texts;
    std::vector<Box> balloons;
    const std::vector<int> codes = PlayInTurn({"route.trms", "positions.trms", "positionadd.trms"}, trm::kInventorHost,
                                              "positions.trmdoc", [&](ITmDocument& document) {
                                                  texts = FirstLeaderTexts(document);
                                                  balloons = LeaderBalloons(document);
                                              });
    ASSERT_EQ(codes, (std::vector<int>{0, 0, 0})) << m_err.str();
    // The position and count typed in the property grid are the record's: the first leader keeps
    // "1(2)" and takes position 2 beside it.
    EXPECT_EQ(texts, (std::vector<std::string>{"1(2)", "2"}));
    // Its chain grew along the aligned row: the leaders after it made room.
    ASSERT_EQ(balloons.size(), 3u);
    for (std::size_t a = 0; a < balloons.size(); ++a) {
        for (std::size_t b = a + 1; b < balloons.size(); ++b)
            EXPECT_FALSE(balloons[a].Overlaps(balloons[b])) << "the balloons of leaders " << a << " and " << b;
    }
}

// The texts of every position leader's drawing, leader by leader.
std::vector<std::vector<std::string>> LeaderTexts(ITmDocument& document) {
    std::vector<std::vector<std::string>> leaders;
    for (INT i = 0; i < document.objectCount(); ++i) {
        auto* entity = dynamic_cast<ITmEntity*>(document.objectAt(i));
        const std::vector<TmDrawnItem> drawn = entity ? trm::DrawingOf(*entity) : std::vector<TmDrawnItem>();
        if (std::none_of(drawn.begin(), drawn.end(), [](const TmDrawnItem& item) { return item.kind == kDrawnLeader; }))
            continue;
        leaders.emplace_back();
        for (const TmDrawnItem& item : drawn) {
            if (item.kind == kDrawnText)
                leaders.back().push_back(trm::ToUtf8(item.text.GetString()));
        }
    }
    return leaders;
}

// A record the first leader took from the second, deleted in the first leader's editor, leaves
// the first leader only: the second keeps its balloon, and the record its position.
TEST_F(BomsheetExamples, ARecordDeletedInOneLeaderStaysWithTheOtherLeader) {
    std::vector<std::vector<std::string>> texts;
    const std::vector<int> codes =
        PlayInTurn({"route.trms", "positions.trms", "positionadd.trms", "positionshared.trms"}, trm::kInventorHost,
                   "shared.trmdoc", [&](ITmDocument& document) { texts = LeaderTexts(document); });
    ASSERT_EQ(codes, (std::vector<int>{0, 0, 0, 0})) << m_err.str();
    EXPECT_EQ(texts, (std::vector<std::vector<std::string>>{{"1(2)"}, {"2"}, {"3"}}));
}

// A chain grown in the position editor moves the leaders whose balloons it reaches, wherever
// they stand, just clear of it, and no other: the second balloon, nudged off the row, moves on a
// quarter of a balloon clear of the first leader's chain; the third, far along the row, stays
// where it was put; a chain shrunk and grown again finds its room and moves nothing further.
TEST_F(BomsheetExamples, AGrowingChainMovesOnlyTheBalloonsItReaches) {
    std::vector<Box> placed;
    ASSERT_EQ(PlayInTurn({"route.trms", "positions.trms"}, trm::kInventorHost, "room.trmdoc",
                         [&](ITmDocument& document) { placed = LeaderBalloons(document); }),
              (std::vector<int>{0, 0}))
        << m_err.str();
    std::vector<Box> balloons;
    ASSERT_EQ(PlayInTurn({"positionroom.trms"}, trm::kInventorHost, "room.trmdoc",
                         [&](ITmDocument& document) { balloons = LeaderBalloons(document); }),
              std::vector<int>{0})
        << m_err.str();
    ASSERT_EQ(placed.size(), 3u);
    ASSERT_EQ(balloons.size(), 3u);
    for (std::size_t a = 0; a < balloons.size(); ++a) {
        for (std::size_t b = a + 1; b < balloons.size(); ++b)
            EXPECT_FALSE(balloons[a].Overlaps(balloons[b])) << "the balloons of leaders " << a << " and " << b;
    }
    const double size = balloons[0].top - balloons[0].bottom;
    EXPECT_GT(balloons[0].right, placed[0].right) << "the first leader's chain grew";
    EXPECT_NEAR(balloons[1].left - balloons[0].right, size / 4, 1e-6) << "moved just clear, once";
    EXPECT_NEAR(balloons[1].bottom, placed[1].bottom + 6, 1e-6) << "off the row as the person put it";
    EXPECT_NEAR(balloons[2].left, placed[2].left + 300, 1e-6) << "the far balloon stays where it was put";
    EXPECT_NEAR(balloons[2].bottom, placed[2].bottom, 1e-6);
}

// An export to drawing tables that fails part way, with "Update exported sheets" on: the sheets
// of the export before it are still there with their lines, and the document lists the same
// objects before and after.
TEST_F(BomsheetExamples, AnExportThatFailsKeepsTheSheetsOfTheOneBefore) {
    std::string tables;
    Strings listed;
    const std::vector<int> codes = PlayInTurn({"speceditor.trms", "specexportkept.trms"}, trm::kInventorHost,
                                              "exportkept.trmdoc", [&](ITmDocument& document) {
                                                  tables = TableTexts(document);
                                                  listed = trm::EventsOf("objects");
                                              });
    ASSERT_EQ(codes, (std::vector<int>{0, 0})) << m_err.str();
    EXPECT_NE(tables.find("Nut M10\n"), std::string::npos) << tables;
    ASSERT_EQ(listed.size() % 2, 0u);
    const auto half = listed.begin() + static_cast<std::ptrdiff_t>(listed.size() / 2);
    EXPECT_EQ(Strings(listed.begin(), half), Strings(half, listed.end()));
}

// A Russian session's DBF: every record's row carries its partition's code, although the
// partitions' names came from the seed's English template; written again, the file dialog asks in
// Russian before it replaces the file.
TEST_F(BomsheetExamples, ARussianSessionsDbfCarriesThePartitionCodes) {
    ASSERT_EQ(PlayInTurn({"speceditor.trms"}, trm::kInventorHost, "dbf_ru.trmdoc", nullptr), std::vector<int>{0})
        << m_err.str();
    m_language = trm::host::Language::Russian;
    ASSERT_EQ(PlayInTurn({"specdbf_ru.trms"}, trm::kDwgHost, "dbf_ru.trmdoc", nullptr), std::vector<int>{0})
        << m_err.str();
    const std::string rows =
        Output("/usr/bin/python3 '" DBFREAD_SCRIPT "' '" + TempDir() + "/build/demo/specification_ru.dbf'");
    for (const char* code : {"RZD|СБ|", "RZD|ДЕ|", "RZD|СТД|"})
        EXPECT_NE(rows.find(code), std::string::npos) << code << "\n" << rows;
}

// The DBF export writes the file its chosen link leads to, and the link stays; a read-only style
// file keeps its bytes when the style editor's "Save as..." is refused.
TEST_F(BomsheetExamples, ExportsWriteThroughLinksAndKeepReadOnlyFiles) {
    namespace fs = std::filesystem;
    const fs::path demo = fs::path(TempDir()) / "build/demo";
    fs::create_directories(demo);
    std::ofstream(demo / "specfiles-target.dbf") << "earlier";
    fs::remove(demo / "specfiles-link.dbf");
    fs::create_symlink("specfiles-target.dbf", demo / "specfiles-link.dbf");
    fs::remove(demo / "specfiles-kept.ssf");
    std::ofstream(demo / "specfiles-kept.ssf") << "earlier";
    fs::permissions(demo / "specfiles-kept.ssf", fs::perms::owner_read);
    fs::remove(demo / "specfiles-pipe.ssf");
    ASSERT_EQ(mkfifo((demo / "specfiles-pipe.ssf").c_str(), 0666), 0);
    ASSERT_EQ(PlayInTurn({"speceditor.trms", "specfiles.trms"}, trm::kInventorHost, "specfiles.trmdoc", nullptr),
              (std::vector<int>{0, 0}))
        << m_err.str();
    EXPECT_TRUE(fs::is_symlink(demo / "specfiles-link.dbf"));
    const std::string rows = Output("/usr/bin/python3 '" DBFREAD_SCRIPT "' '" + (demo / "specfiles-target.dbf").string() + "'");
    EXPECT_NE(rows.find("Nut M10"), std::string::npos) << rows;
    std::ifstream kept(demo / "specfiles-kept.ssf");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "earlier");
    fs::permissions(demo / "specfiles-kept.ssf", fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(fs::is_fifo(demo / "specfiles-pipe.ssf"));
    EXPECT_FALSE(fs::exists(demo / ".dbf"));
}

// A Russian session's drawing table: the header row the seed's English template writes is in
// the session's language, and so are the partitions' rows.
TEST_F(BomsheetExamples, ARussianSessionsDrawingTableSpeaksRussian) {
    ASSERT_EQ(PlayInTurn({"speceditor.trms"}, trm::kInventorHost, "table_ru.trmdoc", nullptr), std::vector<int>{0})
        << m_err.str();
    m_language = trm::host::Language::Russian;
    std::string tables;
    ASSERT_EQ(PlayInTurn({"spectable_ru.trms"}, trm::kInventorHost, "table_ru.trmdoc",
                         [&](ITmDocument& document) { tables = TableTexts(document); }),
              std::vector<int>{0})
        << m_err.str();
    for (const char* caption : {"Фмт\n", "Зн\n", "Поз.\n", "Обозначение\n", "Наименование\n", "Кол.\n",
                                "Примечание\n", "Лист\n", "Листов\n", "Детали"})
        EXPECT_NE(tables.find(caption), std::string::npos) << caption << "\n" << tables;
    for (const char* caption : {"Designation\n", "Qty.\n", "Note\n", "Sheets\n"})
        EXPECT_EQ(tables.find(caption), std::string::npos) << caption << "\n" << tables;
}

// Leaders moved with the host's move command and by a grip, and copied, on both host kinds: each
// command ends done, the copy is one leader more whose balloon stands where the copied one's
// stands moved by the copy's vector, and the position editor's menu bar is reached.
TEST_F(BomsheetExamples, LeadersMovedAndCopiedOnBothHosts) {
    ASSERT_EQ(PlayInTurn({"route.trms", "positions.trms"}, trm::kInventorHost, "positions.trmdoc", nullptr),
              (std::vector<int>{0, 0}))
        << m_err.str();
    for (const auto& [host, example] : {std::pair{trm::kInventorHost, "leadermove.trms"},
                                        std::pair{trm::kDwgHost, "leadermovedwg.trms"}}) {
        SCOPED_TRACE(example);
        const std::string document = std::string(example) + ".trmdoc";
        std::filesystem::copy_file(TempDir() + "/positions.trmdoc", TempDir() + "/" + document,
                                   std::filesystem::copy_options::overwrite_existing);
        std::vector<Box> before, after;
        NewProcess();
        ASSERT_EQ(PlayText("", host, document, [&](ITmDocument& doc) { before = LeaderBalloons(doc); }), 0);
        NewProcess();
        ASSERT_EQ(Play(example, host, document, [&](ITmDocument& doc) { after = LeaderBalloons(doc); }), 0)
            << m_err.str();
        ASSERT_EQ(before.size(), 3u);
        ASSERT_EQ(after.size(), 4u);
        const Box& moved = after[2];
        const Box& copy = after[3];
        EXPECT_NEAR(moved.bottom, before[2].bottom - 40, 1e-6);
        EXPECT_NEAR(after[1].bottom, before[1].bottom - 60, 1e-6);
        EXPECT_NEAR(copy.left, moved.left + 100, 1e-6);
        EXPECT_NEAR(copy.bottom, moved.bottom, 1e-6);
    }
    // A copy renumbered in the property grid: the leader copied shows the new number too, in
    // the session and after the document is opened again.
    for (const trm::HostIdentity host : {trm::kInventorHost, trm::kDwgHost}) {
        SCOPED_TRACE(host == trm::kDwgHost ? "dwg" : "inventor");
        std::filesystem::copy_file(TempDir() + "/positions.trmdoc", TempDir() + "/copynumber.trmdoc",
                                   std::filesystem::copy_options::overwrite_existing);
        for (const char* played : {"", "reopened"}) {
            SCOPED_TRACE(played);
            std::vector<std::string> balloons;
            const auto inspect = [&](ITmDocument& doc) { balloons = BalloonTexts(doc); };
            NewProcess();
            ASSERT_EQ(*played ? PlayText("", host, "copynumber.trmdoc", inspect)
                              : Play("leadercopynumber.trms", host, "copynumber.trmdoc", inspect),
                      0)
                << m_err.str();
            EXPECT_EQ(balloons, (std::vector<std::string>{"1(2)", "2", "9", "9"}));
        }
    }
    // A grip the leader does not show, and a copy of an object that cannot be moved, are refused
    // in words.
    NewProcess();
    EXPECT_NE(PlayText("command grip last 5 1,0,0\ncommand copy 1 10,0,0\n", trm::kInventorHost, "positions.trmdoc"), 0);
    for (const char* refusal : {"\"5\" is out of range: the object's grips are numbered 0 to 1",
                                "Route cannot be copied: it cannot be moved to the copy's place"})
        EXPECT_NE(m_err.str().find(refusal), std::string::npos) << m_err.str();
    // The position editor's Service > Link file on the Inventor-type host says why no file is
    // linked there.
    NewProcess();
    EXPECT_EQ(Play("positionlinkinv.trms", trm::kInventorHost, "positions.trmdoc", nullptr), 0) << m_err.str();
}

// A record added in a leader's position editor, the edit undone: the leader reads back all it was,
// the records it remembers included, so the undo gives back the document's bytes (the check
// judges every undo so); in Russian on the other host kind too, and the document opens whole.
TEST_F(BomsheetExamples, AnUndoneEditThatAddedARecordGivesTheLeaderBackWhole) {
    const std::string leader = "command Position\npick 300,100,0\nmove 360,160,0\npick 360,160,0\n"
                               "dialog 3000\n  close\nend\n";
    ASSERT_EQ(PlayText(leader, trm::kInventorHost, "addundo.trmdoc"), 0) << m_err.str();
    NewProcess();
    EXPECT_EQ(Play("leaderaddundo.trms", trm::kInventorHost, "addundo.trmdoc"), 0) << m_err.str();
    NewProcess();
    m_language = trm::host::Language::Russian;
    PlayNextSteps("edit object last\ndialog 3000\n  press 3008 32775\n  close\nend\ncommand undo\n", trm::kDwgHost,
                  "addundo.trmdoc");
}

// The specification editor from a script: a cell edited in one action, the Service menu's items
// chosen from the menu bar, "Close" ending the editor.
TEST_F(BomsheetExamples, TheSpecificationEditorsMenuBarAndCells) {
    ASSERT_EQ(PlayInTurn({"speceditor.trms", "specmenus.trms"}, trm::kInventorHost, "specmenus.trmdoc", nullptr),
              (std::vector<int>{0, 0}))
        << m_err.str();
    EXPECT_TRUE(std::filesystem::exists(TempDir() + "/build/demo/specmenus.png"));
    const std::string rows = Output("/usr/bin/python3 '" DBFREAD_SCRIPT "' '" + TempDir() + "/build/demo/specmenus.dbf'");
    EXPECT_NE(rows.find("|Nut M12|"), std::string::npos) << rows;
    EXPECT_EQ(rows.find("|Nut M10|"), std::string::npos) << rows;
}

// Group type B counts typed under two executions of records common to all executions:
// each lands in its own execution, the count under 00 stays. Fractions and large counts are
// written as typed, in the DBF file and the drawing table; "-0" is kept as 0.
TEST_F(BomsheetExamples, GroupBCountsStayInTheirOwnExecutions) {
    std::string tables;
    ASSERT_EQ(PlayInTurn({"speceditor.trms", "groupbcounts.trms"}, trm::kInventorHost, "groupbcounts.trmdoc",
                         [&](ITmDocument& document) { tables = TableTexts(document); }),
              (std::vector<int>{0, 0}))
        << m_err.str();
    EXPECT_TRUE(std::filesystem::exists(TempDir() + "/build/demo/groupbcounts.png"));
    const std::string rows =
        Output("/usr/bin/python3 '" DBFREAD_SCRIPT "' '" + TempDir() + "/build/demo/groupbcounts_kept.dbf'");
    for (const char* count : {"|1.5|", "|2.75|", "|0.001|", "|1234567|"})
        EXPECT_NE(rows.find(count), std::string::npos) << count << "\n" << rows;
    for (const char* count : {"2.75\n", "0.001\n"})
        EXPECT_NE(tables.find(count), std::string::npos) << count << "\n" << tables;
    EXPECT_EQ(rows.find("|-0|"), std::string::npos) << rows;
    EXPECT_EQ(tables.find("-0\n"), std::string::npos) << tables;
    EXPECT_EQ(tables.find("e+"), std::string::npos) << tables;
}

// Counts the specification editor cannot take are refused in words (each refusal is a message
// the script answers, or the session fails with it unanswered); a large count is shown in full
// in the drawing table.
TEST_F(BomsheetExamples, TheEditorRefusesCountsInWordsAndShowsLargeOnesInFull) {
    std::string tables;
    ASSERT_EQ(PlayInTurn({"speceditor.trms", "specrefused.trms"}, trm::kInventorHost, "specrefused.trmdoc",
                         [&](ITmDocument& document) { tables = TableTexts(document); }),
              (std::vector<int>{0, 0}))
        << m_err.str();
    EXPECT_NE(tables.find("1234567\n"), std::string::npos) << tables;
    EXPECT_NE(tables.find("2147483647\n"), std::string::npos) << tables;
    EXPECT_EQ(tables.find("e+"), std::string::npos) << tables;
}

// A user field renamed in the style editor keeps its values in the saved document; the deletion
// answered No and the refused texts of the Integer field leave nothing behind.
TEST_F(BomsheetExamples, AUserFieldKeepsItsValuesThroughARename) {
    ASSERT_EQ(PlayInTurn({"speceditor.trms", "specuserfields.trms"}, trm::kInventorHost, "specuserfields.trmdoc", nullptr),
              (std::vector<int>{0, 0}))
        << m_err.str();
    std::ifstream file(TempDir() + "/specuserfields.trmdoc", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    const auto utf16 = [](const char* text) {
        std::string wide;
        for (const char* c = text; *c; ++c)
            wide += std::string{*c, '\0'};
        return wide;
    };
    for (const char* kept : {"Acme Steel", "Vendor", "Pieces"})
        EXPECT_NE(bytes.find(utf16(kept)), std::string::npos) << kept;
    for (const char* gone : {"Supplier", "1,5", "2147483648"})
        EXPECT_EQ(bytes.find(utf16(gone)), std::string::npos) << gone;
}

std::string Utf16(const std::string& text) {
    std::string wide;
    for (char c : text)
        wide += std::string{c, '\0'};
    return wide;
}

std::int32_t Int32At(const std::string& bytes, std::size_t at) {
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// The id of the column that the saved specification's style names `name`: the stream writes a
// column's id, then its name as a count of UTF-16 units and the units. -1 when there is none.
int ColumnId(const std::string& bytes, const std::string& name) {
    const std::string wide = Utf16(name);
    for (std::size_t at = bytes.find(wide); at != std::string::npos; at = bytes.find(wide, at + 1)) {
        if (at >= 8 && Int32At(bytes, at - 4) == static_cast<std::int32_t>(name.size()))
            return Int32At(bytes, at - 8);
    }
    return -1;
}

// The field id a record of the saved specification holds the text value under: the stream
// writes the field's id, the value's type and the text as a count and its UTF-16 units.
int FieldIdOfText(const std::string& bytes, const std::string& text) {
    const std::size_t at = bytes.find(Utf16(text));
    return at == std::string::npos || at < 12 ? -1 : Int32At(bytes, at - 12);
}

// A user field deleted and another added in one visit of the style editor is no rename: the
// question names the value the deleted field would lose (answered No, nothing changes), where
// the new field would have taken the deleted one's id and its value. A template whose ids name
// other fields takes the value into its field of the same name. Reopened by a session of its
// own, the document holds the value under Supplier, Origin being another field.
TEST_F(BomsheetExamples, AValueStaysWithItsFieldWhenOneIsDeletedAndAnotherAdded) {
    ASSERT_EQ(PlayInTurn({"speceditor.trms", "specfieldnew.trms"}, trm::kInventorHost, "specfieldnew.trmdoc", nullptr),
              (std::vector<int>{0, 0}))
        << m_err.str();
    NewProcess();
    ASSERT_EQ(PlayText("", trm::kInventorHost, "specfieldnew.trmdoc"), trm::host::kExitOk) << m_err.str();
    const std::string bytes = FileBytes(TempDir() + "/specfieldnew.trmdoc");
    const int supplier = ColumnId(bytes, "Supplier");
    EXPECT_GE(supplier, 1000);
    EXPECT_NE(ColumnId(bytes, "Origin"), supplier);
    EXPECT_EQ(FieldIdOfText(bytes, "Acme Steel"), supplier);
}

// A document whose specification a newer version wrote: the style settings, the editor, every
// export and Position refuse at their start in the editor's words, nothing is written or placed
// and the document keeps its bytes. Reopened on the DWG-type host in a Russian session, the
// editor (which would open empty), Position (which would place a leader with no record) and the
// exports refuse alike.
TEST_F(BomsheetExamples, ANewerSpecificationIsRefusedAtEveryDoor) {
    const std::string document = TempDir() + "/specnewer.trmdoc";
    std::filesystem::copy_file(TRM_EXAMPLES_DIR "/specnewer.trmdoc", document,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(document, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    const std::string before = FileBytes(document);
    EXPECT_EQ(Play("specnewer.trms", trm::kInventorHost, "specnewer.trmdoc"), trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(FileBytes(document), before);
    NewProcess();
    m_language = trm::host::Language::Russian;
    EXPECT_EQ(Play("specnewer_ru.trms", trm::kDwgHost, "specnewer.trmdoc"), trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(FileBytes(document), before);
    for (const auto& entry : std::filesystem::directory_iterator(TempDir() + "/build/demo"))
        ADD_FAILURE() << "written: " << entry.path();
}

// A Russian session opens a style file and adds a partition to it; the save of a name the file's
// code page lacks is asked about, and the file keeps its format: "?" in the name's place.
TEST_F(BomsheetExamples, AStyleFileSaysWhatItsCodePageCannotCarry) {
    // The style file styleeditor.trms writes, in an English session of its own.
    ASSERT_EQ(PlayInTurn({"styleeditor.trms"}, trm::kInventorHost, "style.trmdoc", nullptr), std::vector<int>{0})
        << m_err.str();
    m_language = trm::host::Language::Russian;
    ASSERT_EQ(PlayInTurn({"stylefiles_ru.trms"}, trm::kInventorHost, "stylefiles_ru.trmdoc", nullptr), std::vector<int>{0})
        << m_err.str();
    std::ifstream file(TempDir() + "/build/demo/stylefiles_ru.ssf", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(bytes.substr(0, 5), "SSF!@");
    EXPECT_NE(bytes.find("? \xF2\xF0\xF3\xE1\xFB"), std::string::npos) << "\"Ø трубы\" in Windows-1251";
    EXPECT_NE(bytes.find("\xCF\xEE\xE4\xE4\xEE\xED\xFB"), std::string::npos) << "\"Поддоны\" beside Kits";
    EXPECT_NE(bytes.find("Kits"), std::string::npos);
}

// A leader's oblique, heights and positions it cannot take, typed in the property grid at the
// terminal: each is refused with its reason as a failed line; a large count shows in full.
TEST_F(BomsheetExamples, ALeaderRefusesWhatItCannotDrawAndSaysWhy) {
    ASSERT_EQ(PlayInTurn({"route.trms", "positions.trms"}, trm::kInventorHost, "leaderrefused.trmdoc", nullptr),
              (std::vector<int>{0, 0}))
        << m_err.str();
    NewProcess();
    ASSERT_EQ(PlayTyped("leaderrefused.txt", trm::kInventorHost, "leaderrefused.trmdoc"), trm::host::kExitFailed)
        << m_err.str();
    // The properties as the script's last "property last" listed them.
    const std::vector<std::string> listed = EventsOf("properties");
    for (const char* kept : {"TmPropLeaderPos6 = 3(1234567)", "Text oblique = 0", "Text height = 3.5"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), kept), listed.end()) << kept;
}

// A Russian session cannot save a style under a built-in template's name in either language; a
// style saved under its own name is the person's and is deleted.
TEST_F(BomsheetExamples, ABuiltInTemplatesNameIsRefusedForAPersonsStyle) {
    m_language = trm::host::Language::Russian;
    ASSERT_EQ(PlayInTurn({"stylebuiltin_ru.trms"}, trm::kInventorHost, "stylebuiltin_ru.trmdoc", nullptr),
              std::vector<int>{0})
        << m_err.str();
}

// A template parameter naming a template the database no longer holds: the new document's
// specification takes the default style, and deleting the template in use asks with what
// follows (the script answers both messages, or the session fails with them unanswered).
TEST_F(BomsheetExamples, ATemplateThatIsGoneGivesTheDefaultStyle) {
    const std::vector<int> codes = PlayInTurn({"templatelost.trms"}, trm::kInventorHost, "templatelost.trmdoc", nullptr);
    ASSERT_EQ(codes, std::vector<int>{0}) << m_err.str();
    EXPECT_TRUE(std::filesystem::exists(TempDir() + "/build/demo/templatelost_editor.png"));
}

// The style editor's "Add performance" dialog as the host plays it: a number typed as text is
// refused (the script answers that message, or the session fails with it unanswered), then the
// executions are added and the style applied; the picture shows them listed.
TEST_F(BomsheetExamples, ExecutionsAreAddedThroughTheirDialog) {
    const std::vector<int> codes =
        PlayInTurn({"specexecutions.trms"}, trm::kInventorHost, "executions.trmdoc", nullptr);
    ASSERT_EQ(codes, std::vector<int>{0}) << m_err.str();
    EXPECT_TRUE(std::filesystem::exists(TempDir() + "/build/demo/specexecutions.png"));
}

// A name the DBF's code page cannot hold, as the demo plays it: No writes nothing and is no step
// of the undo, so undo takes back the rename and the next export asks nothing; renamed again,
// Yes writes "? tube ?". Opened again in a Russian session, the question is asked in Russian.
TEST_F(BomsheetExamples, ADbfExportNamesWhatItsCodePageCannotHoldFirst) {
    ASSERT_EQ(PlayInTurn({"speceditor.trms", "dbfcodepage.trms"}, trm::kInventorHost, "dbfcodepage.trmdoc", nullptr),
              (std::vector<int>{0, 0}))
        << m_err.str();
    const auto rows = [&](const char* file) {
        return Output("/usr/bin/python3 '" DBFREAD_SCRIPT "' '" + TempDir() + "/build/demo/" + file + "'");
    };
    // Only what CP866 lacks is lost: its own symbols keep their bytes, read back by dbfread.
    EXPECT_NE(rows("dbfcodepage.dbf").find("|? tube ? √2 ■ ∙|"), std::string::npos) << rows("dbfcodepage.dbf");
    std::string asked;
    for (const std::string& line : trm::EventsOf("context"))
        asked += line + "\n";
    EXPECT_NE(asked.find("“Ø tube α √2 ■ ∙”: Øα\n"), std::string::npos) << asked;
    m_language = trm::host::Language::Russian;
    NewProcess();
    ASSERT_EQ(Play("dbfcodepage_ru.trms", trm::kInventorHost, "dbfcodepage.trmdoc"), 0) << m_err.str();
    EXPECT_NE(rows("dbfcodepage_ru.dbf").find("|? tube ? √2 ■ ∙|"), std::string::npos) << rows("dbfcodepage_ru.dbf");
}

// A drawing table's template id is listed in all its digits, so the next template's table does
// not look the same; typed back as listed it stays the same id, in a Russian session of the
// saved document too. The rounded "1.9075e+13" names another id, shown whole, and undo takes it
// back.
TEST_F(BomsheetExamples, ATableTemplateIdIsShownWholeAndTypedBackUnchanged) {
    ASSERT_EQ(PlayInTurn({"speceditor.trms", "tableuid.trms"}, trm::kInventorHost, "tableuid.trmdoc", nullptr),
              (std::vector<int>{0, 0}))
        << m_err.str();
    const auto templateIds = [] {
        std::vector<std::string> ids;
        for (const std::string& line : EventsOf("properties")) {
            if (line.rfind("Specification table template UID = ", 0) == 0)
                ids.push_back(line.substr(line.find('=') + 2));
        }
        return ids;
    };
    EXPECT_EQ(templateIds(),
              (std::vector<std::string>{"19075000000013", "19075000000013", "19075000000000", "19075000000013"}));
    m_language = trm::host::Language::Russian;
    NewProcess();
    ASSERT_EQ(Play("tableuid_ru.trms", trm::kInventorHost, "tableuid.trmdoc"), 0) << m_err.str();
    EXPECT_EQ(templateIds(), (std::vector<std::string>{"19075000000013", "19075000000013"}));
}

// Every value of the document's workbook (the one xlsx file of the test's folder), one a line,
// as openpyxl reads them.
std::string WorkbookValues(const std::string& folder) {
    std::string workbook;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".xlsx")
            workbook = entry.path().string();
    }
    if (workbook.empty())
        return "no workbook";
    return Output("/usr/bin/python3 -c \"import openpyxl, sys\n"
                  "for sheet in openpyxl.load_workbook(sys.argv[1]):\n"
                  "    for row in sheet.iter_rows():\n"
                  "        for cell in row:\n"
                  "            if cell.value is not None: print(cell.value)\" '" +
                  workbook + "'");
}

// A leader moved where the document keeps the specification: its record's zone follows it to
// the zone a leader placed fresh there gets (B1, from D4), in the workbook read back with
// openpyxl, after the document is opened again, and through the undo of a move back.
TEST_F(BomsheetExamples, AMovedLeadersRecordTakesTheZoneOfItsNewPlace) {
    ASSERT_EQ(PlayInTurn({"leaderzone.trms", "leaderzonemove.trms"}, trm::kInventorHost, "leaderzone.trmdoc", nullptr),
              (std::vector<int>{0, 0}))
        << m_err.str();
    for (const char* played : {"moved", "reopened, moved back and undone"}) {
        SCOPED_TRACE(played);
        if (std::string(played) != "moved") {
            NewProcess();
            ASSERT_EQ(Play("leaderzonereopen.trms", trm::kInventorHost, "leaderzone.trmdoc"), 0) << m_err.str();
        }
        const std::string values = WorkbookValues(TempDir());
        EXPECT_NE(values.find("\nB1\n"), std::string::npos) << values;
        EXPECT_EQ(values.find("D4"), std::string::npos) << values;
    }
    // Where the leader stands now, a leader placed fresh gets B1 too.
    std::string fresh;
    NewProcess();
    ASSERT_EQ(PlayText("command sheetFormat A4\n", trm::kInventorHost, "fresh.trmdoc",
                       [&](ITmDocument& document) {
                           TrmStringW zone;
                           gpTmFormatManager->getFormatAtPoint(TmGePoint3d(170, 220, 0), zone, &document, 0);
                           fresh = trm::ToUtf8(zone.GetString());
                       }),
              0)
        << m_err.str();
    EXPECT_EQ(fresh, "B1");
}

// A leader copied and the leader copied from erased, where the document keeps the specification:
// the record's zone is the zone at the copy's point (B1), not the erased leader's (D4), after the
// copy, the erase, its undo and the erase again (each checked as it plays), in the workbook read
// back with openpyxl, and after the document is opened again, a copy back at D4 made, erased,
// and undone.
TEST_F(BomsheetExamples, ACopysRecordTakesTheZoneOfTheCopyWhenTheLeaderCopiedIsErased) {
    ASSERT_EQ(PlayInTurn({"leaderzone.trms", "leadercopyzone.trms"}, trm::kInventorHost, "leadercopyzone.trmdoc", nullptr),
              (std::vector<int>{0, 0}))
        << m_err.str();
    for (const char* played : {"copied and erased", "reopened, copied back, erased and undone"}) {
        SCOPED_TRACE(played);
        if (std::string(played) != "copied and erased") {
            NewProcess();
            ASSERT_EQ(Play("leadercopyzonereopen.trms", trm::kInventorHost, "leadercopyzone.trmdoc"), 0) << m_err.str();
        }
        const std::string values = WorkbookValues(TempDir());
        EXPECT_NE(values.find("\nB1\n"), std::string::npos) << values;
        EXPECT_EQ(values.find("D4"), std::string::npos) << values;
    }
}

// A sheet format changed under a leader that stays where it is (each command checked as it
// plays): moved, made A3, erased and the erase undone, the record's zone is each time the zone at
// the leader's point (B8 in the workbook read back with openpyxl); opened again on the other host
// kind in Russian, the sheet replaced by an A2 one, undone and replaced again, and opened once more
// to export, the workbook says G11, the zone a leader placed fresh there gets.
TEST_F(BomsheetExamples, ARecordFollowsTheSheetChangedUnderItsLeader) {
    ASSERT_EQ(PlayInTurn({"leaderzone.trms", "leadersheet.trms"}, trm::kInventorHost, "leadersheet.trmdoc", nullptr),
              (std::vector<int>{0, 0}))
        << m_err.str();
    const auto zoneIs = [&](const char* zone) {
        const std::string values = WorkbookValues(TempDir());
        for (const char* other : {"D4", "B4", "B8", "D8", "G11"}) {
            if (std::string(other) != zone) {
                EXPECT_EQ(values.find(std::string("\n") + other + "\n"), std::string::npos) << values;
            }
        }
        EXPECT_NE(values.find(std::string("\n") + zone + "\n"), std::string::npos) << values;
    };
    zoneIs("B8");
    NewProcess();
    m_language = trm::host::Language::Russian;
    ASSERT_EQ(Play("leadersheetreopen.trms", trm::kDwgHost, "leadersheet.trmdoc"), 0) << m_err.str();
    m_language = trm::host::Language::English;
    NewProcess();
    std::string fresh;
    ASSERT_EQ(Play("leadersheetexport.trms", trm::kInventorHost, "leadersheet.trmdoc",
                   [&](ITmDocument& document) {
                       TrmStringW zone;
                       gpTmFormatManager->getFormatAtPoint(TmGePoint3d(50, 100, 0), zone, &document, 0);
                       fresh = trm::ToUtf8(zone.GetString());
                   }),
              0)
        << m_err.str();
    EXPECT_EQ(fresh, "G11");
    zoneIs("G11");
}

// A leader moved off the drawing's plane (a move with a z offset) on the other host kind, in
// Russian, stays in the plane, and its record in the document's specification follows it (each
// command checked as it plays): the document it was saved in reads back as it was stored, and
// opened again on either host and moved by nothing, it keeps its bytes.
TEST_F(BomsheetExamples, ALeaderMovedOffThePlaneIsStoredInThePlane) {
    ASSERT_EQ(PlayInTurn({"leaderzone.trms"}, trm::kInventorHost, "leaderlift.trmdoc", nullptr), std::vector<int>{0})
        << m_err.str();
    const auto bytes = [&] {
        std::ifstream file(TempDir() + "/leaderlift.trmdoc", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    NewProcess();
    m_language = trm::host::Language::Russian;
    ASSERT_EQ(Play("leaderlift.trms", trm::kDwgHost, "leaderlift.trmdoc"), 0) << m_err.str();
    m_language = trm::host::Language::English;
    const std::string moved = bytes();
    for (trm::HostIdentity host : {trm::kInventorHost, trm::kDwgHost}) {
        NewProcess();
        TmGePoint3d origin(0, 0, -1);
        ASSERT_EQ(Play("leaderliftagain.trms", host, "leaderlift.trmdoc",
                       [&](ITmDocument& document) {
                           // The leader, the last object: its first grip is its point.
                           TrmArray<TmGePoint3d> grips;
                           auto* leader = dynamic_cast<ITmEntity*>(document.objectAt(document.objectCount() - 1));
                           if (leader && SUCCEEDED(leader->GetGripPoints(grips, 0)) && grips.GetSize() > 0)
                               origin = grips.GetAt(0);
                       }),
                  0)
            << m_err.str();
        EXPECT_EQ(origin, TmGePoint3d(170, 220, 0));
        EXPECT_TRUE(bytes() == moved) << "a move by nothing after the read changed the document";
    }
}

// A session that only draws a leader document changes nothing in it: the leaders' stored sizes
// are those they are drawn with, so the file keeps its bytes, and a read-only copy is no failure.
TEST_F(BomsheetExamples, DrawingALeaderDocumentChangesNothing) {
    ASSERT_EQ(PlayInTurn({"leaderzone.trms"}, trm::kInventorHost, "leaderzone.trmdoc", nullptr), std::vector<int>{0})
        << m_err.str();
    const auto bytes = [&](const std::string& name) {
        std::ifstream file(TempDir() + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    const std::string before = bytes("leaderzone.trmdoc");
    std::filesystem::copy_file(TempDir() + "/leaderzone.trmdoc", TempDir() + "/readonly.trmdoc");
    std::filesystem::permissions(TempDir() + "/readonly.trmdoc", std::filesystem::perms::owner_read);
    for (const char* document : {"leaderzone.trmdoc", "readonly.trmdoc"}) {
        SCOPED_TRACE(document);
        NewProcess();
        EXPECT_EQ(Play("leaderzonepicture.trms", trm::kInventorHost, document), 0) << m_err.str();
        EXPECT_EQ(bytes(document), before);
    }
    EXPECT_TRUE(std::filesystem::exists(TempDir() + "/build/demo/leaderzonepicture.png"));
    std::filesystem::permissions(TempDir() + "/readonly.trmdoc", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

// "PosAlign" along a line and around a rectangle shorter than the balloons: the balloons stand
// apart; aligned again along a line of no length and undone, they are back where they stood.
TEST_F(BomsheetExamples, BalloonsAlignedAlongAShortLineStandApart) {
    ASSERT_EQ(PlayInTurn({"route.trms", "positions.trms"}, trm::kInventorHost, "posalignshort.trmdoc", nullptr),
              (std::vector<int>{0, 0}))
        << m_err.str();
    std::vector<Box> aligned, undone;
    NewProcess();
    ASSERT_EQ(Play("posalignshort.trms", trm::kInventorHost, "posalignshort.trmdoc",
                   [&](ITmDocument& document) { aligned = LeaderBalloons(document); }),
              0)
        << m_err.str();
    ASSERT_EQ(aligned.size(), 3u);
    for (std::size_t a = 0; a < aligned.size(); ++a) {
        for (std::size_t b = a + 1; b < aligned.size(); ++b)
            EXPECT_FALSE(aligned[a].Overlaps(aligned[b])) << "the balloons of leaders " << a << " and " << b;
    }
    NewProcess();
    ASSERT_EQ(PlayText("command PosAlign\npick object last-2\npick object last-1\npick object last\nenter\n"
                       "keyword Line\npick 0,300,0\npick 0,300,0\ncommand undo\n",
                       trm::kInventorHost, "posalignshort.trmdoc",
                       [&](ITmDocument& document) { undone = LeaderBalloons(document); }),
              0)
        << m_err.str();
    ASSERT_EQ(undone.size(), 3u);
    for (std::size_t i = 0; i < undone.size(); ++i)
        EXPECT_EQ(undone[i].left, aligned[i].left) << i;
}

}  // namespace
