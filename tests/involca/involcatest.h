// The fixture of the Involca tests: a fresh platform with the plug-in loaded, so that texts come
// from its string tables, and small helpers to create calculators and read their values.
#pragma once

#include "trmtest/dialogscript.h"

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "engine/gearcalc.h"
#include "engine/gearservices.h"
#include "trmtest/fixture.h"
#include "win/module.h"
#include "win/text.h"

namespace involca::test {

class InvolcaTest : public trm::test::PlatformTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The material database as the object manager gives it (the plug-in's start-up registers
    // it; most tests do without).
    static void RegisterMaterialDatabase();
    // The plug-in's start-up: its classes and the calculators of the catalogue.
    void StartPlugin();

    // A new calculator of a factory, held by the fixture.
    ITmGearCalculator* Make(HRESULT (*factory)(ITmObject**));
    static double Number(ITmGearCalculator* calculator, INT id);
    static std::string Display(ITmGearCalculator* calculator, INT id);
    static void Set(ITmGearCalculator* calculator, INT id, const TRMVariant& value);

    // One step of a dialog block: a line of the action language, or a check run with the
    // dialog's window when the dialog waits at that point.
    using DialogStep = trm::test::DialogStep;
    // Queues the block of dialog `templateId` made of these steps.
    void PlayDialog(UINT templateId, const std::vector<DialogStep>& steps);
    // Renders the open dialog to a PNG in the test's folder (kept in TRM_KEEP_DIALOG_PNG when
    // set) and checks the file is a picture of the window's size.
    void ExpectPicture(HWND dialog, const std::string& name);
    // The dialog `templateId` pictured as `name` + "_en" and "_ru", closed by `close`; `run`
    // opens it and answers its result, which must be `closed`.
    void Pictures(UINT templateId, const std::string& name, const std::string& close, INT closed,
                  const std::function<INT()>& run);

    HMODULE m_module = nullptr;
    bool m_started = false;

private:
    TrmArray<ITmGearCalculator*> m_made;
};

inline std::string Utf8(const TrmStringW& text) {
    return trm::ToUtf8(text.GetString());
}

// The window text of a dialog's control.
std::string ItemText(HWND dialog, int id);
// A database button's visit to the materials list: the first row deleted (agreed to), then
// `close` played there ("click cancel", or "choose 1334 N" and "click ok" on separate lines).
std::string DeleteFirstMaterialThen(const std::string& close);
// The number of entries of a drop-down.
int ComboCount(HWND dialog, int id);

// The top-level dialog built from template `templateId`; null when none is open.
using trm::test::FindDialog;

}  // namespace involca::test
