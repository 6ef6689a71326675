// What the route wizard tests share: a piping command with one pipeline type whose wizard is
// opened on a step, and actions played on the open window as the mode loop's prompt would.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pipe/pipedlg_test_support.h"
#include "routecmd_test_support.h"
#include "routing/routewiz.h"
#include "tmtyp/context.h"
#include "tmtyp/settings.h"
#include "resource.h"
#include "trmwinui.h"
#include "win/resource.h"
#include "win/window.h"

namespace routewiztest {

// The builders' side as the wizard needs it: one pipeline type of the seed catalogue, of kind 3
// unless a test sets another before the command loads its types, whose tube has its entry.
class OneTypeFittings : public IPipingFittings {
public:
    HRESULT LoadPipelineTypes(trmCmdPiping& command, TrmArray<PipelineSettings>& types) override {
        TrmArray<PipelineSettings> all;
        const HRESULT status = command.Catalogue().Load(&all);
        for (INT i = 0; i < all.GetSize(); ++i)
            if (all.GetAt(i).kind == kind)
                type = all.GetAt(i);
        type.kind = kind;
        types.Add(type);
        return status;
    }
    bool ReloadRouteSettings() override { return true; }
    bool ApplyNewDiameter(trmCmdPiping&) override { return true; }
    void ReapplyPipelineParameters(trmCmdPiping&) override {}
    void SetRoutePartsState(trmCmdPiping&, INT state) override { partsStates.push_back(state); }
    bool BuildTubes(trmCmdPiping&) override { return true; }
    void UpdateAfterChange(trmCmdPiping&) override {}

    std::vector<INT> partsStates;
    PipelineSettings type;
    INT kind = 3;
};

class RouteWizardTest : public routecmdtest::PipingCommandTest {
protected:
    void SetUp() override {
        PipingCommandTest::SetUp();
        m_wizard = std::make_unique<RouteWizard>(&Command());
        Command().SetWizard(m_wizard.get());
        SetPipingFittings(&m_fittings);
        ASSERT_EQ(Command().LoadPipelineTables(), S_OK);
    }
    void TearDown() override {
        m_wizard.reset();
        SetPipingFittings(nullptr);
        trm::SetUiLanguage(0x0409);
        PipingCommandTest::TearDown();
    }

    void EnableFittingCodes() {
        ITmSettingsSection* section = gpTmContext->getSettingsSection(u"TrmPipe");
        section->writeInt(u"EnableSetFittingCode", 1);
        section->Release();
    }
    // The route as one already written to its sketch, of the loaded pipeline kind.
    void StoredRoute() {
        Route().GetHeader().objectId = trmWorkID(7, 7, 0);
        Route().GetPipelineSettings() = m_fittings.type;
    }
    HWND Open(INT step) {
        EXPECT_EQ(ShowRouteWizard(*m_wizard, &Command(), gpTmContext->getMainWindow(), step), 0);
        return m_wizard->Window();
    }
    // Plays actions on the open wizard as the mode loop's prompt would: each wait of the prompt
    // lets the driver act on the modeless window.
    void Play(const std::string& script) {
        Script(script);
        for (int i = 0; i < 50 && !Driver().PlayedOut(); ++i) {
            Driver().MonitorInput(trm::MonitorWait{u"Pick", {}});
            trm::PumpMessages();
        }
    }
    std::string Title() { return pipetest::ItemText(m_wizard->Window(), IDC_RW_TITLE); }
    bool NavEnabled(INT id) { return IsToolbarButtonEnabled(m_wizard->NavigationBar(), id); }
    HWND ShownPage() { return GetDlgItem(m_wizard->Window(), IDC_RW_PAGE); }

    OneTypeFittings m_fittings;
    std::unique_ptr<RouteWizard> m_wizard;
};

}  // namespace routewiztest
