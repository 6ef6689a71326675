// The specification objects tree: its units and records, and a unit picked by a script in the
// editor window the tree was placed in, reaching the editor through the callback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tmtyp/context.h"
#include "tmtyp/monitor.h"
#include "tmtyp/specobjectstree.h"
#include "tmtyp/testfixture.h"
#include "win/commctrl.h"
#include "win/dialog.h"
#include "win/resource.h"
#include "win/window.h"

namespace {

// An assembly unit with a specification, telling its name.
class Unit final : public ITmEntity, public ITmNamedObject {
public:
    // The interface is registered by id in addition to being inherited, so that a query through
    // the object's own interface table can find the name.
    explicit Unit(LPCWSTR name) : m_name(name) { addInterface(IID_ITmNamedObject, static_cast<ITmNamedObject*>(this)); }
    const CLSID* getClassID() override { return &CLSID_TmSpecEntityClass; }
    HRESULT getName(TrmStringW& name) override {
        name = m_name;
        return S_OK;
    }

private:
    TrmStringW m_name;
};

// Picks are kept in the order they arrive, so the test can check their sequence as well as their
// number.
struct Editor : ITmSpecObjectsTreeCallback {
    HRESULT OnSpecObjectSelected(const trmWorkID& objectId) override {
        picked.push_back(objectId);
        return S_OK;
    }
    std::vector<trmWorkID> picked;
};

// TRUE for WM_INITDIALOG lets the system set the default focus, and FALSE for other messages
// leaves them to the dialog manager.
INT_PTR CALLBACK EditorProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The editor window's stand-in: a modeless "Specification edit" with nothing in it.
HWND CreateEditorWindow() {
    trm::DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_VISIBLE | DS_MODALFRAME;
    dialog.cx = 300;
    dialog.cy = 200;
    // The script finds the window by this caption, so the two texts must stay equal.
    dialog.caption = u"Specification edit";
    return trm::CreateDialogFromTemplate(nullptr, dialog, nullptr, EditorProc, 0);
}

class SpecObjectsTreeTest : public trm::test::DocumentTest {
protected:
    trmWorkID AppendUnit(LPCWSTR name) {
        auto* unit = new Unit(name);
        EXPECT_EQ(gpTmObjManager->appendObject(unit), S_OK);
        // The creator's reference is given up here. Reading the id afterwards relies on the
        // document holding the unit through its own reference.
        unit->Release();
        return unit->getWorkID();
    }

    static std::u16string RowText(HWND tree, HTREEITEM item) {
        WCHAR text[64] = {};
        TVITEMW info{};
        info.mask = TVIF_TEXT;
        // The tree copies the text into the buffer, which takes 63 characters and the terminator.
        // Longer row texts would come back cut.
        info.hItem = item;
        info.pszText = text;
        info.cchTextMax = 64;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info));
        return text;
    }
};

TEST_F(SpecObjectsTreeTest, ScriptPicksAUnitInTheEditorsTree) {
    const trmWorkID first = AppendUnit(u"Pump unit");
    const trmWorkID second = AppendUnit(u"Frame");
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmSpecObjectsTree);
    TComQIPtr<ITmSpecObjectsTree> tree(static_cast<IUnknown*>(object.Get()));
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->initialise(), S_OK);
    HWND editor = CreateEditorWindow();
    ASSERT_NE(editor, nullptr);
    // The tree's window exists once initialise has run and is then moved under the editor. Placing
    // it comes after that, since a child's coordinates count from its parent.
    SetParent(tree->getWindow(), editor);
    ASSERT_EQ(tree->place(0, 0, 150, 200), S_OK);
    Editor callback;
    tree->setCallback(&callback);
    tree->showOwner(second);
    tree->recordAdded(first, 5);
    EXPECT_TRUE(callback.picked.empty()) << "the program's selection is no pick";

    HWND view = GetDlgItem(tree->getWindow(), kSpecObjectsTreeControl);
    const HTREEITEM top = reinterpret_cast<HTREEITEM>(SendMessageW(view, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    // The first row is the unit appended first, although showOwner was called for the second.
    EXPECT_EQ(RowText(view, top), u"Pump unit");

    // The person picks the frame, then the record under the pump unit, while a prompt waits.
    Script("dialog \"Specification edit\"\n  choose 27790 \"Frame\"\n  choose 27790 \"Record 5\"\nend\nesc");
    gpTmContext->getDrawContext()->getInput(u"Select object", 0, nullptr, 0, nullptr);
    // Picking the frame reports its id, while picking a record reports a null id. The script's
    // closing esc ends the prompt that let it run.
    EXPECT_EQ(callback.picked, (std::vector<trmWorkID>{second, trmWorkID()}));

    EXPECT_EQ(tree->recordRemoved(first, 5), S_OK);
    // The record has already gone, which is S_FALSE and not an error.
    EXPECT_EQ(tree->recordRemoved(first, 5), S_FALSE);
    tree->recordChanged(first, 6, 18);
    EXPECT_EQ(EventsOf("spectree").back(), "recordChanged " + trm::ToUtf8(trm::View(first.ToString().GetString())) +
                                               " 6 18");
    // Destroying the editor also destroys the tree's window as its child.
    DestroyWindow(editor);
}

}  // namespace
