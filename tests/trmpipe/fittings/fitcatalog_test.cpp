// The fitting catalogue: reading the connection types from the seed database (skipped folders,
// the built-in joints of tubes, the module-wide cache and when it is trusted, the missing
// table), and the connection rules of every type.
#include <vector>

#include "fittings/fitcatalog.h"
#include "pipe/pipe_test_support.h"
#include "pipestartup.h"
#include "tmtyp/context.h"
#include "tmtyp/database.h"

namespace {

using Ints = std::vector<INT>;

// Copies the list in its own order, so one EXPECT_EQ against a braced list checks length, content
// and order together and prints both lists when they differ.
Ints ToInts(const TrmArray<UINT>& list) {
    Ints out;
    for (INT i = 0; i < list.GetSize(); ++i)
        out.push_back(static_cast<INT>(list.GetAt(i)));
    return out;
}

Ints ToInts(const TrmArray<INT>& list) {
    Ints out;
    for (INT i = 0; i < list.GetSize(); ++i)
        out.push_back(list.GetAt(i));
    return out;
}

// Reduces the loaded types to their numbers in load order; the tests compare this order too, so a
// type that moves counts as a failure just like one that is missing.
Ints Kinds(const TrmArray<PipelineSettings>& types) {
    Ints out;
    for (INT i = 0; i < types.GetSize(); ++i)
        out.push_back(types.GetAt(i).kind);
    return out;
}

Ints Codes(const PipelineSettings& type) {
    Ints out;
    for (INT i = 0; i < type.categories.GetSize(); ++i)
        out.push_back(type.categories.GetAt(i).code);
    return out;
}

// The result points into the array's own storage, so it holds only until that array is loaded
// again or changed. An absent type gives nullptr, which the caller has to check before use.
const PipelineSettings* TypeOf(const TrmArray<PipelineSettings>& types, INT kind) {
    for (INT i = 0; i < types.GetSize(); ++i)
        if (types.GetAt(i).kind == kind)
            return &types.GetData()[i];
    return nullptr;
}

class FittingCatalogueTest : public pipetest::PipeTest {
protected:
    void SetUp() override {
        PipeTest::SetUp();
        // The cache is a global that may already exist. Only a cache created here is marked as
        // owned, so TearDown deletes that one and leaves a foreign one alone.
        m_ownCache = !gConnectionTypes;
        if (m_ownCache)
            gConnectionTypes = new FittingCatalogueCache;
        // Rows left by an earlier test would otherwise be able to answer the first Load, and the
        // folder renames of this test would go unseen.
        gConnectionTypes->RemoveAll();
        m_database.Attach(trmPlatformDatabase());
    }
    // Undoes SetUp in reverse: the database pointer goes before the base class tears down. The
    // global is set back to null after the delete, because SetUp decides by that null whether to
    // create a new cache.
    void TearDown() override {
        m_database.Release();
        if (m_ownCache) {
            delete gConnectionTypes;
            gConnectionTypes = nullptr;
        }
        PipeTest::TearDown();
    }

    // Renames a folder of the seed catalogue.
    void RenameFolder(LONG id, LPCWSTR name) {
        // A failing ASSERT leaves only this helper, not the calling test. The test then runs on
        // with the folder unchanged, so later mismatches in it may just follow from the failure
        // reported here.
        TObjPtr<ITmDbNode> node;
        node.Attach(m_database->getNode(id));
        ASSERT_TRUE(node.p);
        ASSERT_EQ(node->setName(name), S_OK);
        ASSERT_EQ(node->update(), S_OK);
    }

    // Stores a catalogue element again, which raises its change stamp.
    void TouchElement(double key) {
        TObjPtr<IDBElement> element;
        element.Attach(m_database->getElement(0, key, 0));
        ASSERT_TRUE(element.p);
        ASSERT_EQ(element->commit(), S_OK);
    }

    TObjPtr<ITmDatabase> m_database;
    FittingCatalogue m_catalogue;
    TrmArray<PipelineSettings> m_types;
    bool m_ownCache = false;
};

// Seed folders: types 1 (id 10), 2 (20), 3 (30), 4 (40), 5 (50), 9 (90); type 1's categories
// 1, 4, 2, 7, 8, 3, 5, 6 (ids 11 to 18).
constexpr LONG kType3Folder = 30;
constexpr LONG kType4Folder = 40;
// Database key of the first row under type 1, category 1. It is a whole number below 2^53, so a
// double holds it exactly and the tests may compare it with plain equality.
constexpr double kExternalConePipe = 19540205924362.0;

TEST_F(FittingCatalogueTest, ReadsTypesAndCategoriesSkippingFoldersThatAreNoneOfThem) {
    // A folder's name is what carries its number, so a name that is no number takes type 3 out of
    // the result.
    RenameFolder(kType3Folder, u"abc");
    RenameFolder(12, u"42");  // a category number out of range
    RenameFolder(13, u"0");
    RenameFolder(14, u"26");  // a category the external cone does not allow
    ASSERT_EQ(m_catalogue.Load(&m_types), S_OK);
    // Types with a seed folder come first, in folder order; 6, 7, 8 and 10 have none and follow at
    // the end. Type 3 is not added back there once its folder has lost its number.
    EXPECT_EQ(Kinds(m_types), (Ints{1, 2, 4, 5, 9, 6, 7, 8, 10}));
    const PipelineSettings& cone = m_types.GetAt(0);
    EXPECT_EQ(cone.name, u"External cone");
    EXPECT_EQ(cone.tableValue, 10);
    // Ids 12, 13 and 14 held categories 4, 2 and 7. With those renamed, 1, 8, 3, 5 and 6 remain,
    // still in folder order and not sorted.
    EXPECT_EQ(Codes(cone), (Ints{1, 8, 3, 5, 6}));
    const FittingCategory& pipes = cone.categories.GetAt(0);
    EXPECT_EQ(pipes.name, u"Pipes");
    EXPECT_EQ(pipes.extra, 11);
    ASSERT_EQ(pipes.references.GetSize(), 1);
    const FittingReference& row = pipes.references.GetAt(0);
    EXPECT_EQ(row.name, u"Pipe with external cone");
    EXPECT_EQ(row.secondText, u"GOST 8734-75");
    EXPECT_EQ(row.categoryCode, 1);
    EXPECT_EQ(row.value, kExternalConePipe);
    EXPECT_EQ(row.kind, 1);
    // A row read from the database carries a stamp other than zero, unlike the built-in joints,
    // whose stamp is 0. The cache check relies on it.
    EXPECT_NE(row.stamp, 0u);
    EXPECT_FALSE(row.previewImage.isEmpty());
    // The cache now holds what was read.
    EXPECT_EQ(Kinds(*gConnectionTypes), (Ints{1, 2, 4, 5, 9, 6, 7, 8, 10}));
}

TEST_F(FittingCatalogueTest, WeldJointEndsWithTheFourBuiltInJointsOfTubes) {
    ASSERT_EQ(m_catalogue.Load(&m_types), S_OK);
    const PipelineSettings* weld = TypeOf(m_types, 4);
    ASSERT_NE(weld, nullptr);
    // The built-in joints are expected behind whatever categories the database supplied, hence the
    // last position and not a search by code.
    const FittingCategory& joints = weld->categories.GetAt(weld->categories.GetSize() - 1);
    EXPECT_EQ(joints.code, 39);
    EXPECT_EQ(joints.name, u"Joints of Tubes");
    const char16_t* names[] = {u"Simple joint", u"Joint with butt strap", u"Joint with insert", u"Joint with flaring"};
    ASSERT_EQ(joints.references.GetSize(), 4);
    for (INT i = 0; i < 4; ++i) {
        const FittingReference& row = joints.references.GetAt(i);
        EXPECT_EQ(row.name, names[i]);
        EXPECT_EQ(row.value, i + 1.0);
        EXPECT_EQ(row.kind, i == 0 ? 1 : 0);
        EXPECT_EQ(row.categoryCode, 39);
        EXPECT_EQ(row.stamp, 0u);
    }
    // Other categories keep their first row as the default.
    TrmArray<double> keys;
    // Three keys come back, as many as there are joints of kind 0; the simple joint has kind 1 and
    // is not among them.
    EXPECT_TRUE(m_catalogue.CollectValues(*weld, 39, 0, &keys));
    EXPECT_EQ(keys.GetSize(), 3);
    // The array still holds the three keys of the call before, so this also shows that a look-up
    // without a result empties its output.
    EXPECT_FALSE(m_catalogue.CollectValues(*weld, 5, 1, &keys));
    EXPECT_EQ(keys.GetSize(), 0);
}

// The cache is trusted while every row's element is there with its stamp; the catalogue is
// changed here behind the cache's back (a renamed folder) to see which copy a Load returns.
TEST_F(FittingCatalogueTest, CacheIsTrustedUntilAnElementChanges) {
    // Number 11 is no connection type, so the weld joint drops out, and with it the built-in
    // joints that would keep the cache from being trusted.
    RenameFolder(kType4Folder, u"11");
    ASSERT_EQ(m_catalogue.Load(&m_types), S_OK);
    EXPECT_EQ(Kinds(m_types), (Ints{1, 2, 3, 5, 9, 6, 7, 8, 10}));
    // Renaming a folder touches no element, so every stamp still matches. Type 3 staying in the
    // next result proves that it came from the cache.
    RenameFolder(kType3Folder, u"12");
    // A second catalogue object gets the cached copy as well, which shows that the cache belongs
    // to the module and not to one object.
    FittingCatalogue second;
    TrmArray<PipelineSettings> again;
    ASSERT_EQ(second.Load(&again), S_OK);
    EXPECT_EQ(Kinds(again), (Ints{1, 2, 3, 5, 9, 6, 7, 8, 10}));
    // One changed element is enough to drop the whole cache. The new read now also notices the
    // earlier rename, so type 3 disappears although the touched element belongs to type 1.
    TouchElement(kExternalConePipe);
    ASSERT_EQ(second.Load(&again), S_OK);
    EXPECT_EQ(Kinds(again), (Ints{1, 2, 5, 9, 6, 7, 8, 10}));
}

// The built-in joints of tubes (ids 1.0 to 4.0) are looked up too and never found, so a
// catalogue that holds the weld joint is read anew on every Load.
TEST_F(FittingCatalogueTest, WeldJointCatalogueIsReadAnewEveryTime) {
    ASSERT_EQ(m_catalogue.Load(&m_types), S_OK);
    EXPECT_EQ(Kinds(m_types), (Ints{1, 2, 3, 4, 5, 9, 6, 7, 8, 10}));
    RenameFolder(kType3Folder, u"12");
    // Loads into the array that is already filled; the nine types expected next show that Load
    // replaces the old content and does not append to it.
    ASSERT_EQ(m_catalogue.Load(&m_types), S_OK);
    EXPECT_EQ(Kinds(m_types), (Ints{1, 2, 4, 5, 9, 6, 7, 8, 10}));
}

TEST_F(FittingCatalogueTest, LoadFailures) {
    EXPECT_EQ(m_catalogue.Load(nullptr), E_INVALIDARG);

    RenameFolder(2, u"Elsewhere");
    // The answer has to be scripted before the Load that brings up the message. The failures
    // further down are expected without a scripted message.
    Script(R"(answer "There is not special folder <Pipe_Route_Fittings_References> in connected database!" ok)");
    EXPECT_EQ(m_catalogue.Load(&m_types), E_FAIL);
    EXPECT_EQ(m_types.GetSize(), 0);

    // The renames add up: folder 2 still has its wrong name here, and the missing system folder
    // comes on top of it.
    RenameFolder(1, u"Other System");
    EXPECT_EQ(m_catalogue.Load(&m_types), E_FAIL);

    trmSetPlatformDatabase(nullptr);
    EXPECT_EQ(m_catalogue.Load(&m_types), E_FAIL);
    EXPECT_EQ(m_types.GetSize(), 0);
}

// Expected rules of one connection type. Only the number of chains and the first one are stored;
// the last chain is the same for every type and is checked in the loop, and the order inside the
// chains has its own test below.
struct RulesCase {
    INT type;
    double B, s, Rmin, Lmin, l_min, Lmax;
    UINT flags;
    Ints ints;  // Tube_Type, Tube_Series, mounting, environment, nipple shape, group, design
    Ints allowed;
    INT chains;
    Ints firstChain;
    Ints joints;
};

TEST(FittingRules, EveryConnectionType) {
    const RulesCase cases[] = {
        {1, 10, 1, 20, 20, 75, 1250, 0x1004F, {1, 0, 0, 0, 0, 0, 0}, {27, 1, 2, 3, 4, 5, 6, 7, 8, 28, 29, 30}, 9, {6, 1, 7, 8}, {7, 8}},
        {2, 20, 1, 40, 40, 75, 1250, 0x101CF, {1, 0, 0, 1, 1, 0, 0},
         {27, 1, 2, 3, 4, 5, 6, 17, 18, 19, 20, 21, 22, 12, 28, 29, 30}, 37, {6, 17, 12, 21}, {17, 18, 19, 20, 21, 22, 12}},
        {3, 10, 1, 20, 20, 75, 1250, 0x1004F, {1, 0, 0, 0, 0, 0, 0}, {27, 1, 2, 3, 4, 5, 6, 7, 8, 28, 29, 30}, 9, {6, 1, 7, 8}, {7, 8}},
        {4, 10, 1, 20, 100, 100, 1250, 0x3026F, {1, 0, 0, 0, 0, 0, 0}, {27, 1, 26, 25, 3, 38, 39, 40, 41}, 7, {26, 1}, {}},
        {5, 10, 1, 20, 20, 450, 900, 0x10C4F, {1, 0, 1, 0, 0, 2, 0}, {27, 1, 2, 3, 4, 6, 8, 31, 28, 29, 30}, 15, {6, 31, 8}, {8, 31}},
        {6, 10, 1, 20, 20, 100, 600, 0x1084F, {1, 0, 0, 0, 0, 2, 0}, {27, 1, 2, 3, 4, 6, 8, 32, 12, 28, 29, 30}, 15, {6, 32, 12, 8}, {8, 32, 12}},
        {7, 10, 1, 20, 20, 100, 600, 0x108CF, {1, 0, 0, 1, 0, 2, 0}, {27, 1, 2, 3, 4, 6, 8, 36, 37, 28, 29, 30}, 19, {6, 37, 8}, {8, 36, 37}},
        {8, 10, 1, 20, 20, 100, 600, 0x1184F, {1, 0, 0, 0, 0, 2, 1}, {27, 1, 2, 3, 4, 6, 8, 33, 34, 35, 28, 29, 30}, 22, {6, 34, 8}, {8, 34, 35}},
        {9, 10, 2, 20, 20, 400, 1200, 0x1E04E, {1, 2, 0, 0, 0, 0, 1}, {27, 1, 2, 3, 4, 5, 6, 28, 29, 30}, 9, {6, 1}, {}},
        {10, 0, 0, 0, 0, 0, 0, 0x1000F, {0, 0, 0, 0, 0, 0, 0}, {27}, 1, {27, 1}, {}},
    };
    const FittingCatalogue catalogue;
    for (const RulesCase& c : cases) {
        SCOPED_TRACE(c.type);
        PipelineSettings settings;
        // A value no type uses, to show that the builder overwrites what was there before; type
        // 10, for example, must bring it down to 0.
        settings.B = 99;
        ASSERT_TRUE(BuildConnectionRules(catalogue, c.type, &settings));
        EXPECT_EQ(settings.kind, c.type);
        EXPECT_EQ(std::vector<double>({settings.B, settings.s, settings.minBendRadius, settings.minSegmentLength,
                                       settings.l_min, settings.Lmax}),
                  std::vector<double>({c.B, c.s, c.Rmin, c.Lmin, c.l_min, c.Lmax}));
        EXPECT_EQ(static_cast<UINT>(settings.typeFlags), c.flags);
        EXPECT_EQ(Ints({settings.Tube_Type, settings.Tube_Series, settings.tubeInt2, settings.tubeInt3,
                        settings.tubeInt4, settings.tubeInt5, settings.tubeInt6}),
                  c.ints);
        EXPECT_EQ(ToInts(settings.allowedCategories), c.allowed);
        // Has to be an ASSERT, since the lines below index the first and the last chain and would
        // read outside a list of another length.
        ASSERT_EQ(settings.sizeRanges.GetSize(), c.chains);
        EXPECT_EQ(ToInts(settings.sizeRanges.GetAt(0).values), c.firstChain);
        // Every type closes with the chain 27, 1. Type 10 has just this one, so its first and last
        // chain are the same.
        EXPECT_EQ(ToInts(settings.sizeRanges.GetAt(c.chains - 1).values), (Ints{27, 1}));
        TrmArray<INT> joints;
        // True means that the type is known, not that it has joint parts: types 4, 9 and 10 return
        // true with an empty list.
        EXPECT_TRUE(JointPartCategories(catalogue, c.type, &joints));
        EXPECT_EQ(ToInts(joints), c.joints);
    }
    // The numbers just outside the valid range of 1 to 10. The builder reports false but still
    // leaves defined settings: the requested number, the flag 0x10000 and category 27, which all
    // known types have as well.
    for (const INT type : {0, 11}) {
        PipelineSettings settings;
        EXPECT_FALSE(BuildConnectionRules(catalogue, type, &settings));
        EXPECT_EQ(settings.kind, type);
        EXPECT_EQ(static_cast<UINT>(settings.typeFlags), 0x10000u);
        EXPECT_EQ(ToInts(settings.allowedCategories), (Ints{27}));
        TrmArray<INT> joints;
        EXPECT_FALSE(JointPartCategories(catalogue, type, &joints));
    }
}

// The order of the chains decides the neighbours a look-up finds.
TEST(FittingRules, SuccessionChainsInOrder) {
    const FittingCatalogue catalogue;
    // Returns the chains in stored order, so the indexes used below count from 0: of the 19 chains
    // of type 7, index 16 is the third from the end.
    auto chains = [&](INT type) {
        PipelineSettings settings;
        BuildConnectionRules(catalogue, type, &settings);
        std::vector<Ints> out;
        for (INT i = 0; i < settings.sizeRanges.GetSize(); ++i)
            out.push_back(ToInts(settings.sizeRanges.GetAt(i).values));
        return out;
    };
    EXPECT_EQ(chains(4), (std::vector<Ints>{{26, 1}, {38, 1}, {39, 1}, {40, 1}, {3, 1}, {2, 1}, {27, 1}}));
    const std::vector<Ints> ball = chains(7);
    EXPECT_EQ(ball[1], (Ints{6, 36, 8}));
    EXPECT_EQ(ball[15], (Ints{28, 36, 8}));
    EXPECT_EQ(ball[16], (Ints{37, 1}));
    const std::vector<Ints> conic = chains(8);
    EXPECT_EQ(conic[7], (Ints{6, 35, 33, 8}));
    EXPECT_EQ(conic[14], (Ints{6, 1}));
    const std::vector<Ints> inner = chains(2);
    EXPECT_EQ(inner[3], (Ints{6, 20, 22}));
    EXPECT_EQ(inner[32], (Ints{17, 1}));
}

TEST(FittingRules, AdmissibilityAndNeighbours) {
    const FittingCatalogue catalogue;
    auto settingsOf = [&](INT kind, INT environment, INT shape, INT design) {
        PipelineSettings settings;
        BuildConnectionRules(catalogue, kind, &settings);
        // These three must be set after the rules are built, because the builder fills them
        // itself; for type 2 it sets environment and shape to 1.
        settings.tubeInt3 = environment;
        settings.tubeInt4 = shape;
        settings.tubeInt6 = design;
        return settings;
    };
    // A neighbour of 0 means there is none on that side. This differs from found being false: a
    // body of type 2 with environment 3 and shape 3 is found, yet has no neighbour at all.
    struct Case {
        INT kind, environment, shape, design, category;
        bool allowed;
        INT before, after;
        bool found;
    };
    // Without a special rule the first chain holding the category decides: type 1, category 7 sits
    // in 6, 1, 7, 8 and gets 1 and 8. The chosen design can override this: for type 8 with design
    // 2, category 8 gets 35 in front, though its first chain is 6, 34, 8. Categories that are not
    // allowed still report neighbours, and category 5 of type 4 is allowed although no chain holds
    // it.
    const Case cases[] = {
        {2, 1, 1, 0, 17, false, 6, 12, true},  // soldered nipples need a not aggressive environment
        {2, 1, 1, 0, 19, false, 6, 22, true},
        {2, 2, 0, 0, 18, false, 6, 12, true},
        {2, 0, 1, 0, 22, false, 19, 0, true},  // half-spherical nuts need a half-spherical shape
        {2, 0, 2, 0, 12, false, 17, 21, true},
        {2, 1, 1, 0, 3, true, 0, 18, true},    // a body takes the chosen nipple behind it
        {2, 1, 2, 0, 3, true, 0, 20, true},
        {2, 2, 1, 0, 1, true, 17, 0, true},    // the tube takes it in front
        {2, 2, 2, 0, 4, true, 0, 19, true},
        {2, 3, 3, 0, 4, true, 0, 0, true},
        {2, 1, 1, 0, 21, true, 12, 0, true},   // other categories: the chains
        {7, 1, 0, 0, 37, false, 6, 8, true},
        {7, 2, 0, 0, 36, false, 6, 8, true},
        {7, 1, 0, 0, 3, true, 0, 36, true},
        {7, 0, 0, 0, 8, true, 37, 0, true},    // the nut of a ball nipple: the first chain holding it
        {8, 0, 0, 1, 33, false, 35, 8, true},
        {8, 0, 0, 2, 34, false, 6, 8, true},
        {8, 0, 0, 2, 8, true, 35, 0, true},
        {8, 0, 0, 1, 1, true, 34, 0, true},
        {4, 0, 0, 0, 26, true, 0, 1, true},
        {4, 0, 0, 0, 1, true, 26, 0, true},
        {4, 0, 0, 0, 5, true, 0, 0, false},
        {1, 0, 0, 0, 7, true, 1, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " category " << c.category);
        const PipelineSettings settings = settingsOf(c.kind, c.environment, c.shape, c.design);
        EXPECT_EQ(IsCategoryAllowed(catalogue, settings, c.category), c.allowed);
        // Since 0 is a valid answer, -1 reveals an output that was never written. Both must be
        // written even when nothing is found.
        INT before = -1, after = -1;
        EXPECT_EQ(GetNeighbourCategories(catalogue, settings, c.category, &before, &after), c.found);
        EXPECT_EQ(before, c.before);
        EXPECT_EQ(after, c.after);
    }
    const PipelineSettings settings = settingsOf(1, 0, 0, 0);
    // Only 28, 29 and 30 count as screw categories; the loop runs over the whole range of category
    // numbers, 1 to 41.
    for (INT category = 1; category <= 41; ++category)
        EXPECT_EQ(IsNonScrewCategory(catalogue, settings, category), category < 28 || category > 30) << category;
}

TEST_F(FittingCatalogueTest, ParameterNamesAndCaptions) {
    const FittingCatalogue catalogue;
    const struct {
        INT type;
        LPCWSTR diameter, wall, tube;
    } cases[] = {
        {0, u"", u"", u""},          {1, u"rDnE", u"", u"rDn"}, {3, u"rDnE", u"", u"rDn"},
        {4, u"rdE", u"rS", u"Dtr"},  {5, u"Dtr", u"", u"Dtr"},  {8, u"Dtr", u"", u"Dtr"},
        {9, u"DN", u"", u"Dtr"},     {10, u"rDnE", u"", u"Dtr"}, {11, u"", u"", u""},
    };
    for (const auto& c : cases) {
        // The filler text shows that an empty result is really written and not just left over from
        // an empty string.
        TrmStringW diameter = u"x", wall = u"x", tube = u"x";
        FittingDiameterParam(catalogue, diameter, c.type);
        FittingWallParam(catalogue, wall, c.type);
        TubeDiameterParam(catalogue, tube, c.type);
        EXPECT_EQ(diameter, c.diameter) << c.type;
        EXPECT_EQ(wall, c.wall) << c.type;
        EXPECT_EQ(tube, c.tube) << c.type;
    }
    // One string serves all the calls, so each has to replace the text before it. A number without
    // a caption leaves the bare word Code, as category 38 does even though the weld joint has a
    // chain for it.
    TrmStringW text;
    ConnectionTypeText(catalogue, text, 4);
    EXPECT_EQ(text, u"Code = Weld joint");
    FittingCategoryText(catalogue, text, 35);
    EXPECT_EQ(text, u"Code = Nipplies conical with grooving for rubber ring");
    FittingCategoryText(catalogue, text, 39);
    EXPECT_EQ(text, u"Code = Joints of Tubes");
    FittingCategoryText(catalogue, text, 38);
    EXPECT_EQ(text, u"Code");
    ConnectionTypeText(catalogue, text, 11);
    EXPECT_EQ(text, u"Code");
}

TEST(FittingRules, FlangeFittingsByTheirTypeTexts) {
    const FittingCatalogue catalogue;
    auto list = [](LPCWSTR type, LPCWSTR subType) {
        TmParamList parameters;
        for (const auto& [name, value] : {std::pair{u"strTheType", type}, std::pair{u"strTheSubType", subType}}) {
            // A null text leaves the parameter out of the list altogether, so the last check
            // covers missing parameters and not empty ones.
            if (!value)
                continue;
            TmParamItem item;
            item.SetName(name);
            item.SetText(value);
            parameters.Add(item);
        }
        return parameters;
    };
    EXPECT_TRUE(IsFlangeFitting(catalogue, list(u"VAFLATFLANGE", nullptr)));
    // Either text is enough: the type Tee says nothing about a flange, so here the sub type alone
    // decides.
    EXPECT_TRUE(IsFlangeFitting(catalogue, list(u"Tee", u"vapipeflange")));
    EXPECT_FALSE(IsFlangeFitting(catalogue, list(u"Tee", u"Round")));
    EXPECT_FALSE(IsFlangeFitting(catalogue, list(nullptr, nullptr)));
}

}  // namespace
