// The kit chooser (radio logic, pictures and parts list, option bits, results, pictures in both
// languages) and the kit connection of internal-cone pipes: nipple, ring and nut built, linked
// and recorded, the different-diameter refusal, cancels, and the sound undo of a failed kit.
#include <gtest/gtest.h>

#include <cstring>

#include "pipe/commands.h"
#include "pipe/pipekitdlg.h"
#include "pipedlg_test_support.h"
#include "resource.h"
#include "tmtyp/objmanager.h"
#include "win/controls.h"
#include "win/eventlog.h"
#include "win/resource.h"
#include "win/text.h"
#include "win/window.h"

namespace pipetest {
namespace {

// Element keys are doubles, but the constants below hold their bit patterns. The bits are copied,
// not converted: a cast of 0x42B1593E995E0300 would give a number near 4.8e18, while the copied
// bits read as 19075000000003.
double Key(ULONGLONG bits) {
    double key = 0;
    std::memcpy(&key, &bits, sizeof key);
    return key;
}

// Bit patterns for Key(), not key values. Two patterns that differ by 0x100 here are neighbouring
// whole numbers once read: this one gives 19075000000003 and the next 19075000000004. Pass them
// through Key() before comparing with elementKey.
constexpr ULONGLONG kIntConePipe = 0x42B1593E995E0300;
constexpr ULONGLONG kTwoIntCone = 0x42B1593E995E0400;
constexpr ULONGLONG kNipple16041 = 0x4421F95F27A1D1FA;
constexpr ULONGLONG kNipple16042 = 0x4CA4A2252B3ED749;
constexpr ULONGLONG kRing = 0x527497AEF5F5F134;
constexpr ULONGLONG kNut16046 = 0x4A5C0EEE1ECF8698;
constexpr ULONGLONG kNut16047 = 0x49870256E4C380EB;

// STM_GETIMAGE with a zero type asks for a bitmap and answers 0 when the control has none. This
// shows only that some picture is set; ShowsInEnglishAndRussian checks which one, by name.
bool HasPicture(HWND dialog) {
    return SendMessageW(GetDlgItem(dialog, IDC_KIT_PICTURE), STM_GETIMAGE, 0, 0) != 0;
}

// Drives the chooser on its own, with no kit being built, so these tests pin down the mapping from
// radio buttons to result members that KitConnection relies on.
class KitChooser : public PipeDialogTest {
protected:
    // Runs the chooser with `steps` played in it; the dialog's answer.
    INT_PTR Run(CChooseEquipmentIntConePipeDialog& dialog, const std::vector<DialogStep>& steps) {
        // The steps are handed over first because DoModal returns only when the dialog has closed.
        // The last step must therefore close it, by OK, Cancel or a key.
        PlayDialog(IDD_KIT_CHOOSER, steps);
        PipeResourceScope resources;
        return dialog.DoModal();
    }
};

// Walks through all four pairs of environment and head. Not aggressive or aggressive with a
// hemispherical head gives nipple 16040 or 16042 and nut 16046; with a spherical head it gives
// 16041 or 16043, a ring and nut 16047. The ring thus depends on the head alone.
TEST_F(KitChooser, RadiosPictureAndPartsListFollowTheChoice) {
    // The last argument presets the environment: 0 is not aggressive, 1 is aggressive, and -1
    // leaves the dialog's own default. The head has no such argument, so its member is set before
    // the dialog opens.
    CChooseEquipmentIntConePipeDialog dialog(nullptr, 0, 0);
    dialog.m_Spherical = false;
    const INT_PTR answer = Run(dialog, {
        [](HWND d) {
            EXPECT_TRUE(IsChecked(d, IDC_KIT_NOT_AGGRESSIVE));
            EXPECT_TRUE(IsChecked(d, IDC_KIT_HEMISPHERICAL));
            EXPECT_TRUE(IsChecked(d, IDC_KIT_ASK));
            EXPECT_TRUE(HasPicture(d));
            EXPECT_EQ(ItemText(d, IDC_KIT_GOST_LIST), "Nipple GOST 16040-70\nSleeve Nut GOST 16046-70");
        },
        "click 1217",
        [](HWND d) {
            EXPECT_FALSE(IsChecked(d, IDC_KIT_NOT_AGGRESSIVE));
            EXPECT_EQ(ItemText(d, IDC_KIT_GOST_LIST), "Nipple GOST 16042-70\nSleeve Nut GOST 16046-70");
        },
        "click 1220",
        [](HWND d) {
            EXPECT_FALSE(IsChecked(d, IDC_KIT_HEMISPHERICAL));
            EXPECT_TRUE(HasPicture(d));
            EXPECT_EQ(ItemText(d, IDC_KIT_GOST_LIST),
                      "Nipple GOST 16043-70\nRing GOST 16048-70\nSleeve Nut GOST 16047-70");
        },
        "click 1218\nclick 1235\nclick 1234",
        [](HWND d) {
            // Of the second-end choices neither "ask" nor "none" is left checked: 1234 was clicked
            // after 1235, and the later click wins. The member read after the dialog closes must
            // agree.
            EXPECT_FALSE(IsChecked(d, IDC_KIT_ASK));
            EXPECT_FALSE(IsChecked(d, IDC_KIT_NONE));
            EXPECT_EQ(ItemText(d, IDC_KIT_GOST_LIST),
                      "Nipple GOST 16041-70\nRing GOST 16048-70\nSleeve Nut GOST 16047-70");
        },
        "key enter",
    });
    // Enter counts as OK, and the choices are read from the members once the window is gone.
    EXPECT_EQ(answer, IDOK);
    EXPECT_FALSE(dialog.m_Aggressive);
    EXPECT_TRUE(dialog.m_Spherical);
    EXPECT_EQ(dialog.m_SecondEnd, kKitSameSecond);
}

// The option bits grey out groups of controls, while the head stays selectable in every case.
TEST_F(KitChooser, OptionBitsLockGroups) {
    struct Case {
        INT options;
        bool environment, second, withoutKit;
    };
    // The locks overlap. Locking the environment also greys "none" but leaves "ask" enabled;
    // locking the second end greys the environment as well. Bit 4 locks nothing here, so its row
    // equals the row for 0.
    for (const Case& c : {Case{0, true, true, true}, Case{kKitLockEnvironment, false, true, false},
                          Case{kKitLockSecondEnd, false, false, false}, Case{4, true, true, true}}) {
        CChooseEquipmentIntConePipeDialog dialog(nullptr, c.options, 1);
        // Set against the constructor's preset of 1 on purpose: the dialog must open with
        // aggressive checked, which shows that a preset of 0 or 1 overrides the member.
        dialog.m_Aggressive = false;
        EXPECT_EQ(Run(dialog, {[&](HWND d) {
                                   EXPECT_EQ(IsEnabled(d, IDC_KIT_AGGRESSIVE), c.environment) << c.options;
                                   EXPECT_EQ(IsEnabled(d, IDC_KIT_ENV_GROUP), c.environment) << c.options;
                                   EXPECT_EQ(IsEnabled(d, IDC_KIT_ASK), c.second) << c.options;
                                   EXPECT_EQ(IsEnabled(d, IDC_KIT_NONE), c.withoutKit) << c.options;
                                   EXPECT_TRUE(IsEnabled(d, IDC_KIT_SPHERICAL));
                                   EXPECT_TRUE(IsChecked(d, IDC_KIT_AGGRESSIVE));  // the preset wins
                               },
                               "key esc"}),
                  IDCANCEL);
    }
}

// The exported call returns 1 for OK and for Cancel alike, so a caller has to read item 0 for the
// dialog's answer before using the other items. After a cancel, item 1 holds -1, which is no valid
// environment.
TEST_F(KitChooser, ExportedChooserAnswersTheChoiceOrMinusOnes) {
    // The runner outlives this test, so it is taken out again at the end. The checks between are
    // EXPECT, not ASSERT, so a failed one cannot skip that reset.
    SetKitChooserRunner(RunKitChooser);
    TmParamItem items[4];
    TmParamItem* list = items;
    int count = 4;
    const trmWorkID id = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0))->getWorkID();
    PlayDialog(IDD_KIT_CHOOSER, {"click 1221\nclick ok"});
    EXPECT_EQ(PipeChooseICEquipmentKit(&count, &list, &id, nullptr), 1);
    EXPECT_EQ(items[0].number, IDOK);
    // Only 1221, the hemispherical head, was clicked. The environment therefore stays at its
    // aggressive default, 1, and the head becomes 0.
    EXPECT_EQ(items[1].number, 1);
    EXPECT_EQ(items[2].number, 0);
    EXPECT_EQ(items[3].number, 0);
    PlayDialog(IDD_KIT_CHOOSER, {"click cancel"});
    EXPECT_EQ(PipeChooseICEquipmentKit(&count, &list, &id, nullptr), 1);
    EXPECT_EQ(items[0].number, IDCANCEL);
    EXPECT_EQ(items[1].number, -1);
    SetKitChooserRunner(nullptr);
}

TEST_F(KitChooser, ShowsInEnglishAndRussian) {
    const struct {
        LANGID language;
        const char* name;
        const char* caption;
        const char* list;
    } languages[] = {
        {0x0409, "kit_en", "Equipment Kit", "Nipple GOST 16043-70\nRing GOST 16048-70\nSleeve Nut GOST 16047-70"},
        {0x0419, "kit_ru", "Комплект арматуры", "Ниппель ГОСТ 16043-70\nКольцо ГОСТ 16048-70\nГайка накидная ГОСТ 16047-70"},
    };
    for (const auto& l : languages) {
        // The language is chosen before the dialog is built, so that its caption, parts list and
        // picture all come up in that language.
        trm::SetUiLanguage(l.language);
        // With -1 as preset the defaults show, aggressive and spherical, which is why both
        // languages expect nipple 16043, the ring and nut 16047.
        CChooseEquipmentIntConePipeDialog dialog(nullptr, 0, -1);
        Run(dialog, {[&](HWND d) {
                         WCHAR caption[128] = {};
                         GetWindowTextW(d, caption, 128);
                         EXPECT_EQ(trm::ToUtf8(caption), l.caption);
                         EXPECT_EQ(ItemText(d, IDC_KIT_GOST_LIST), l.list);
                         ExpectPicture(d, l.name);
                     },
                     "click cancel"});
    }
}

// Tests the whole connection through the document: they plan kits in the pipe's parameters, call
// ConnectKits, then count parts by key and follow their links.
class KitConnection : public PipeDialogTest {
protected:
    // The part is added to the document before it is placed, and its frame is then written
    // straight into the fields. Only the X axis is given; Y is derived from it so that the two are
    // perpendicular.
    PipePart NewPart(ULONGLONG key, const P& origin = P(), const V& x = V(1, 0, 0)) {
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
        PipePart part(static_cast<IUnknown*>(object.Get()));
        EXPECT_EQ(part->setElementKey(Key(key)), S_OK);
        EXPECT_EQ(gpTmObjManager->appendObject(part), S_OK);
        part->origin = origin;
        part->xAxis = x;
        part->yAxis = x.perpVector();
        return part;
    }

    void SetNumber(PipePart& part, LPCWSTR name, double value) {
        TmParamItem item;
        item.SetName(name);
        item.SetDouble(value);
        part->setParam(item);
    }

    // An internal-cone pipe of the catalogue between two angles, its kits planned with
    // `environment`, `head` and the end action. The end kit's point is nearest to the end
    // angle's work point WP1 (at the origin: work points are given in the drawing).
    void MakePipeBetweenAngles(INT environment, INT head, INT endAction) {
        // The arguments use the chooser's numbers: environment 0 is not aggressive, head 1 is
        // spherical. Only the start kit is described in full; the end has just an action, so
        // kKitSameSecond repeats the start kit and 2 asks for no end kit.
        m_start = NewPart(kTwoIntCone, P(-20, 0, 0));
        m_end = NewPart(kTwoIntCone, P(200, 0, 0));
        m_pipe = NewPart(kIntConePipe);
        SetNumber(m_pipe, u"KitTypeEnv1", environment);
        SetNumber(m_pipe, u"KitTypeHead1", head);
        SetNumber(m_pipe, u"KitAction2", endAction);
        TmParamItem item;
        item.SetName(u"pntKit2");
        item.SetPoint(P(2, 0, 0));
        m_pipe->setParam(item);
        m_tools = Open(m_pipe);
    }

    // Finds parts by scanning the document rather than by following links, so a stray part that
    // nothing links to is counted too. Exact comparison of the doubles is right because both sides
    // come from the same bits.
    std::vector<PipePart> Parts(ULONGLONG key) const {
        std::vector<PipePart> parts;
        const trmWorkIDArray ids = Document()->objectIds();
        for (INT i = 0; i < ids.GetSize(); ++i) {
            PipePart part = Part(ids.GetData()[i]);
            // The null test comes first because an id may yield no parametric part, and elementKey
            // could not be read then.
            if (part && part->elementKey == Key(key))
                parts.push_back(part);
        }
        return parts;
    }

    INT Count(ULONGLONG key) const { return static_cast<INT>(Parts(key).size()); }

    PipePart Part(const trmWorkID& id) const { return PipePart(gpTmObjManager->getObject(id)); }

    HRESULT Connect(INT options = 0) {
        return m_tools->ConnectKits(m_start->getWorkID(), m_end->getWorkID(), options, -1);
    }

    PipePart m_start, m_end, m_pipe;
    TObjPtr<CManipulationTools> m_tools;
};

// Environment 0 and head 1 call for nipple 16041, ring and nut 16047, the chooser's last list in
// the radio test. There are two of each because the end repeats the start.
TEST_F(KitConnection, BuildsNippleRingAndNutAtBothEndsAndRecordsThem) {
    MakePipeBetweenAngles(0, 1, kKitSameSecond);
    ASSERT_EQ(Connect(), S_OK);
    EXPECT_EQ(Count(kNipple16041), 2);
    EXPECT_EQ(Count(kRing), 2);
    EXPECT_EQ(Count(kNut16047), 2);
    ASSERT_EQ(m_pipe->links.GetSize(), 2);
    // The pipe's slot 0 is its start and slot 1 its end. Both now name nipples; the angles are
    // reached only through slot 0 of each nipple.
    PipePart startNipple = Part(m_pipe->links.GetData()[0]);
    PipePart endNipple = Part(m_pipe->links.GetData()[1]);
    ASSERT_TRUE(startNipple && endNipple);
    EXPECT_EQ(startNipple->links.GetData()[0], m_start->getWorkID());
    EXPECT_EQ(endNipple->links.GetData()[0], m_end->getWorkID());
    EXPECT_TRUE(m_pipe->origin.isEqualTo(P(0, 0, 0)));
    // Compared with the whole mask, since a plain non-zero test would pass with just one of the
    // two bits set.
    EXPECT_EQ(m_pipe->flags & 0x2001u, 0x2001u);
    EXPECT_EQ(startNipple->flags & 0x1000u, 0x1000u);
    TmParamItem item;
    ASSERT_TRUE(m_pipe->parameters.Find(u"rManualConnect", item));
    EXPECT_EQ(item.number, 2);
    EXPECT_EQ(m_tools->m_PartDn, 16);
    // The end kit snapped to the end angle's nearer work point, WP1.
    EXPECT_EQ(m_tools->m_SnapWorkPoint, 1);
    // The ring hangs on the nipple and the nut on the ring.
    for (PipePart& ring : Parts(kRing))
        EXPECT_EQ(Part(ring->links.GetData()[0])->elementKey, Key(kNipple16041));
    for (PipePart& nut : Parts(kNut16047))
        EXPECT_EQ(Part(nut->links.GetData()[0])->elementKey, Key(kRing));
}

TEST_F(KitConnection, DialogChoicesAndCancels) {
    // The start dialog's choice, "Auto build the same Kit", carries over to the end.
    MakePipeBetweenAngles(0, 1, kKitAskSecond);
    // The clicks choose aggressive, hemispherical and the same kit again, against a plan of 0 and
    // 1 that would have given nipple 16041 and a ring. Only one dialog is played, yet two nipples
    // are expected, so the end must take over the answer without asking.
    PlayDialog(IDD_KIT_CHOOSER, {"click 1217\nclick 1221\nclick 1234\nclick ok"});
    ASSERT_EQ(Connect(kKitAskStart), S_OK);
    EXPECT_EQ(Count(kNipple16042), 2);
    EXPECT_EQ(Count(kNut16046), 2);
    EXPECT_EQ(Count(kRing), 0);
}

// S_FALSE means that nothing was built and nothing went wrong. It is reached in three ways: a
// cancelled start with no end kit planned, no part at either end, and a pipe of another element.
TEST_F(KitConnection, NothingToDo) {
    MakePipeBetweenAngles(0, 0, 2);
    const INT before = Document()->objectCount();
    // Start dialog cancelled, no end kit wanted.
    PlayDialog(IDD_KIT_CHOOSER, {"click cancel"});
    EXPECT_EQ(Connect(kKitAskStart), S_FALSE);
    EXPECT_EQ(m_tools->ConnectKits(trmWorkID(), trmWorkID(), 0, -1), S_FALSE);
    // Not an internal-cone pipe.
    PipePart other = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0));
    EXPECT_EQ(Open(other)->ConnectKits(m_start->getWorkID(), m_end->getWorkID(), 0, -1), S_FALSE);
    // The one extra object is the pipe made just above for the last case; no kit part was added.
    EXPECT_EQ(Document()->objectCount(), before + 1);
}

// A difference of 0.001 from 16 is enough to refuse the end. The start kit stays, so the pipe ends
// with one link, and the result is still S_OK: the message alone tells of the refusal.
TEST_F(KitConnection, EndOfAnotherDiameterIsRefusedWithAMessageAndTheCallSucceeds) {
    MakePipeBetweenAngles(0, 0, kKitSameSecond);
    SetNumber(m_end, u"rDnE1", 16.001);
    // Queued before the call, as the message comes up while ConnectKits is running.
    Script("answer 1546 ok");
    ASSERT_EQ(Connect(), S_OK);
    EXPECT_EQ(Count(kNipple16042) + Count(0x48B2D96B9840AFC7), 1);
    EXPECT_EQ(m_pipe->links.GetSize(), 1);
}

TEST_F(KitConnection, StartKitKeepsAnEndLinkAlreadyThere) {
    MakePipeBetweenAngles(0, 0, 2);
    // The null id keeps the start slot open, so that the end angle lands in slot 1, where end
    // links belong.
    trmWorkIDArray links;
    links.Add(trmWorkID());
    links.Add(m_end->getWorkID());
    m_pipe->setLinkedIds(links);
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_EQ(m_pipe->links.GetSize(), 2);
    // The start kit must fill slot 0 only. With end action 2 no end kit replaces this link, so
    // writing a fresh list would lose it.
    EXPECT_EQ(m_pipe->links.GetData()[1], m_end->getWorkID());
    EXPECT_FALSE(IsNullObjectId(m_pipe->links.GetData()[0]));
}

TEST_F(KitConnection, AFailedKitErasesItsPartsAndLeavesThePipeAsItWas) {
    MakePipeBetweenAngles(0, 1, 2);
    // The pipe's script refuses the connection after it was recorded on the pipe.
    trm::RegisterPartBehaviour(u"pipe", [](ITmIfaceEB98CA4F&, LPCWSTR event, TmParamList*) -> HRESULT {
        return std::u16string_view(event) == u"OnManualConnect" ? E_ACCESSDENIED : S_FALSE;
    });
    const INT before = Document()->objectCount();
    // Moved away from the origin because a successful connection leaves the pipe at (0,0,0).
    // Without this step a missing undo of the placement would go unnoticed.
    m_pipe->origin = P(5, 5, 0);
    // The script's E_ACCESSDENIED is not passed on; the caller sees a general E_FAIL.
    EXPECT_EQ(Connect(), E_FAIL);
    EXPECT_EQ(Document()->objectCount(), before);
    EXPECT_EQ(m_pipe->links.GetSize(), 0);
    EXPECT_TRUE(m_pipe->origin.isEqualTo(P(5, 5, 0)));
    EXPECT_TRUE(m_pipe->xAxis.isEqualTo(V(1, 0, 0)));
    EXPECT_EQ(m_pipe->flags & 0x2001u, 0u);
    TmParamItem item;
    // The undo puts the parameter back to 0 rather than removing it, so it must still be found.
    ASSERT_TRUE(m_pipe->parameters.Find(u"rManualConnect", item));
    EXPECT_EQ(item.number, 0);
}

TEST_F(KitConnection, MissingKitParameterOrElementIsUnexpected) {
    MakePipeBetweenAngles(0, 0, 2);
    TmParamList reduced;
    // The list is rebuilt without vecKit2 and put back whole, leaving a pipe that has every other
    // parameter it was read with.
    m_pipe->getParameters(reduced, 1);
    TmParamList without;
    for (INT i = 0; i < reduced.items.GetSize(); ++i) {
        if (reduced.items.GetData()[i].name != u"vecKit2")
            without.Add(reduced.items.GetData()[i]);
    }
    m_pipe->parameters = without;
    EXPECT_EQ(Connect(), E_UNEXPECTED);
    EXPECT_EQ(Count(kNipple16041) + Count(kNipple16042), 0);
}


// A straight's developed length is its chord; a bend adds its arc and shortens both straights
// to its tangent points.
TEST_F(KitConnection, DevelopedLengthOfThePath) {
    // The angle of a right-angled bend in radians, so that radius times this value is the arc's
    // length.
    const double quarter = 3.14159265358979323846 / 2;
    // Both path forms: corners with radii (version 2) and a polyline with an arc (version 3).
    for (INT version : {2, 3}) {
        PipePart pipe = MakePipe(P(), V(1, 0, 0), P(100, 100, 0), V(0, -1, 0));
        WritePath(pipe, version, {{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 0}});
        TObjPtr<CManipulationTools> tools = Open(pipe);
        tools->m_Version = version;
        TmGePoint3d end;
        TmGeVector3d back;
        double length = 0;
        ASSERT_EQ(tools->MakeUrpParameters(end, back, length), S_OK);
        // Each leg is 100 long and a right-angled corner of radius 25 takes 25 off both, which
        // leaves 75 and 75. The arc adds 25 * 1.5708 = 39.27, so the total is about 189.27 in both
        // forms.
        EXPECT_NEAR(length, 75 + 75 + 25 * quarter, 1e-6) << version;
        EXPECT_TRUE(end.isEqualTo(P(100, 100, 0)));
        // The vector at the end points back into the pipe, from (100,100,0) towards the corner at
        // (100,0,0), not onward along the path.
        EXPECT_TRUE(back.isEqualTo(V(0, -1, 0)));
    }
}

}  // namespace
}  // namespace pipetest
