// The kit chooser of internal-cone pipes: environment, nipple head and what happens at the
// second end, with a picture and the list of the kit's standard parts.
#pragma once

#include "pipedialogs.h"

// Option bits of the kit connection and its dialog.
inline constexpr INT kKitAskStart = 1;
inline constexpr INT kKitLockEnvironment = 2;
inline constexpr INT kKitLockSecondEnd = 8;

// Answers of "Second end".
inline constexpr INT kKitAskSecond = 0;
inline constexpr INT kKitSameSecond = 1;
inline constexpr INT kKitNoSecond = 2;

class CChooseEquipmentIntConePipeDialog : public CDialog {
public:
    CChooseEquipmentIntConePipeDialog(CWnd* parent, INT options, INT preset);

    bool m_LockSecondEnd;
    bool m_LockEnvironment;
    INT m_EnvPreset;
    bool m_Aggressive = true;
    bool m_Spherical = true;
    INT m_SecondEnd = kKitAskSecond;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowPicture(bool clear = false);
    void WriteGostList();
    void ReadChoices();
    void Accept();
    void CheckOnly(int on, std::initializer_list<int> off);
};

// The kit chooser as the exported parser function shows it: no locks, no preset.
struct KitChoice;
KitChoice RunKitChooser();
