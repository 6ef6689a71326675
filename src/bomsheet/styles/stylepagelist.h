// `CSpcStyleListPage`: the tree-list pages of the style editor ("Partitions" and "Header"): one
// row per item of the style, with Add, Change name, Delete, Up and Down.
#pragma once

#include <vector>

#include "stylepage.h"
#include "uxctl/vxtreelistctrl.h"

class CSpcStyleListPage : public CSpcStylePage {
public:
    struct ColumnSpec {
        UINT caption;
        int width;
    };

    using CSpcStylePage::CSpcStylePage;
    void UpdateButtons();

protected:

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual const ColumnSpec* Columns(int& count) const = 0;
    virtual INT ItemCount() const = 0;
    virtual void OnAdd() = 0;
    virtual void OnChangeName() = 0;
    virtual void RemoveItem(INT index) = 0;
    virtual void MoveItem(INT to, INT from) = 0;

    bool Ready() const { return m_style && m_list.GetSafeHwnd(); }
    INT SelectedIndex() const;
    HTREEITEM RowAt(INT index) const { return m_list.GetItemByIndex(index); }

    VxTreeListCtrl m_list;

private:
    void FitCaptions(const std::vector<TrmStringW>& captions, std::vector<int>& widths) const;
    void OnDelete();
    void OnMove(bool up);
};

// The type of a field as the lists name it.
TrmStringW GetFieldTypeName(INT valueType);
