// The route display settings page ("15003"): the colours of the route's drawn elements and
// previews, the text height of labels and the length step, read from and written to the
// platform's settings store.
#pragma once

#include "route/pipeoptions.h"
#include "win/afxwin.h"

class CRouteDisplayDlg : public CDialog {
public:
    explicit CRouteDisplayDlg(CWnd* parent = nullptr);

    static constexpr INT kColourCount = kOptRouteLastColour - kOptRouteFirstColour + 1;

    // The values shown, in the order 16010 ... 16020.
    INT m_colours[kColourCount] = {};
    INT m_textHeight = 0;
    double m_lengthStep = 0.0;
    INT m_lengthSnap = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void ReadSettings();
    void WriteSettings() const;
};

// The page as the platform runs it: 1 when the person confirmed it.
INT ShowRouteDisplayPage(HWND owner);
