// `CSpcStyleDlg`: the tabbed style editor. It edits its own copy of a style; the caller takes the
// copy back with GetStyle after OK.
#pragma once

#include "stylepagedoc.h"
#include "stylepageexport.h"
#include "stylepageheader.h"
#include "stylepagemapping.h"
#include "stylepagenumbering.h"
#include "stylepagepartitions.h"
#include "stylepagetables.h"
#include "uxctl/vxtoolbar.h"
#include "win/afxcmn.h"

class CSpcStyleDlg : public CDialog {
public:
    enum Page { kDocument, kPartitions, kHeader, kNumbering, kExport, kTables, kMapping, kPageCount };

    explicit CSpcStyleDlg(CWnd* parent = nullptr);
    ~CSpcStyleDlg() override;

    void SetStyle(ISpecificationStyle* style);
    // Stores every page, then the style with a new reference (null without one).
    ISpecificationStyle* GetStyle();
    void ExchangeAll(int direction);
    CSpcStylePage* GetPage(int page) { return m_pages[page]; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool PageExists(int page) const;
    int PageOfTab(int tab) const;
    void CreatePages();
    void OnSelChangeTab();
    void OnHelp();
    void OnSave();
    void OnLoadFile();
    void OnSaveFile();
    bool AgreeToCodePageLosses();

    CTabCtrl m_tab;
    ISpecificationStyle* m_style = nullptr;
    int m_shownPage = -1;
    CSpcStyleDocEmb m_document;
    CSpcStylePartitionsEmb m_partitions;
    CSpcStyleHeaderEmb m_header;
    CSpcStyleNumberingEmb m_numbering;
    CSpcStyleExportEmb m_export;
    CSpcStyleTablesEmb m_tables;
    CSpcStyleMappingEmb m_mapping;
    CSpcStylePage* m_pages[kPageCount];
    VxToolBar m_toolBar;
};

// Runs the editor modally on `style`; on OK `*edited` is the edited copy (one reference).
INT RunStyleEditor(HWND parent, ISpecificationStyle* style, ISpecificationStyle** edited);
// The editor on a stored style: true after OK, with the edit copied into `style`.
bool EditStoredStyle(ISpecificationStyle* style);
