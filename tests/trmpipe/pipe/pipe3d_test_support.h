// What the 3D pipe dialog tests share: an Inventor-type host, pipes linked at both ends with
// a stored point path, a run of the Inventor-type command with a dialog block, and the path
// list of the open modify dialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pipe/pipe3ddlg.h"
#include "pipe/pipeinvcmd.h"
#include "pipedlg_test_support.h"
#include "resource.h"
#include "win/text.h"

namespace pipetest {

class Pipe3DDialog : public PipeDialogTest {
protected:
    void SetUp() override {
        PipeDialogTest::SetUp();
        gHostKind = 1;
        gHostFlavour = 0x2000;
        Document()->setModelDocument(true);
    }

    // A pipe linked at both ends: from the origin along X with bends of 25 at the axis.
    PipePart LinkedPipe(std::initializer_list<Corner> corners, const V& endDir = V(-1, 0, 0)) {
        const Corner& last = *(corners.end() - 1);
        PipePart pipe = MakePipe(P(), V(1, 0, 0), P(last.x, last.y, last.z), endDir);
        if (corners.size() > 0)
            WritePath(pipe, 2, corners);
        Link(pipe);
        return pipe;
    }

    void Link(PipePart& pipe) {
        PipePart start = MakePipe(P(-50, 0, 0), V(1, 0, 0), P(), V(-1, 0, 0));
        PipePart end = MakePipe(P(500, 0, 0), V(1, 0, 0), P(600, 0, 0), V(-1, 0, 0));
        pipe->links.RemoveAll();
        pipe->links.Add(start->getWorkID());
        pipe->links.Add(end->getWorkID());
    }

    // Runs the command with the dialog of `templateId` played by `steps`.
    HRESULT RunDialog(UINT templateId, PipePart& pipe, const std::vector<DialogStep>& steps) {
        PlayDialog(templateId, steps);
        m_tools = Open(pipe);
        gInvPipeCommand.tools = m_tools;
        const HRESULT result = gInvPipeCommand.Execute();
        gInvPipeCommand.tools = TObjPtr<CManipulationTools>();
        return result;
    }
    HRESULT Run(PipePart& pipe, const std::vector<DialogStep>& steps) {
        return RunDialog(IDD_PIPE3D_MODIFY, pipe, steps);
    }

    // The dialog's caption and picture ("<picture>_en", "<picture>_ru") in English and Russian,
    // each on a fresh pipe from `makePipe`.
    void ExpectShownInBothLanguages(UINT templateId, const std::function<PipePart()>& makePipe,
                                    const std::string& picture, const char* english, const char* russian) {
        const struct {
            LANGID language;
            std::string name;
            const char* caption;
        } languages[] = {{0x0409, picture + "_en", english}, {0x0419, picture + "_ru", russian}};
        for (const auto& l : languages) {
            trm::SetUiLanguage(l.language);
            PipePart pipe = makePipe();
            RunDialog(templateId, pipe, {[&](HWND d) {
                                             WCHAR caption[128] = {};
                                             GetWindowTextW(d, caption, 128);
                                             EXPECT_EQ(trm::ToUtf8(caption), l.caption);
                                             ExpectPicture(d, l.name);
                                         },
                                         "click cancel"});
        }
    }

    static std::vector<unsigned char> Record(const PipePart& pipe) {
        return std::vector<unsigned char>(pipe->exData.GetData(), pipe->exData.GetData() + pipe->exData.GetSize());
    }

    static CPathListCtrl& List() { return *gPipe3DModifyDialog->m_pathList; }

    static std::string Cell(INT row, INT column) {
        return trm::ToUtf8(List().GetItemText(row, column).GetString());
    }

    static std::vector<P> AbsolutePoints() {
        std::vector<P> points;
        for (INT i = 0; i < List().GetItemCount(); ++i)
            points.push_back(List().AbsolutePoint(i));
        return points;
    }

    static void ExpectSamePoints(const std::vector<P>& a, const std::vector<P>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_TRUE(a[i].isEqualTo(b[i], TmGeTol(1e-6, 1e-6))) << "row " << i;
    }

    TObjPtr<CManipulationTools> m_tools;
};

}  // namespace pipetest
