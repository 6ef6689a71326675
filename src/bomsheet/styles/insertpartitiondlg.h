// `CInsertPartitionDlg`: "Add partition", the choice of a standard partition a style lacks or
// of a user partition with a new name.
#pragma once

#include "trmtempl.h"
#include "win/afxwin.h"

class CInsertPartitionDlg : public CDialog {
public:
    static constexpr INT kNameBuffer = 128;

    struct PartitionEx {
        INT id;  // -1: a user partition
        WCHAR name[kNameBuffer];
        INT hasLeaders;
        INT present;
    };

    explicit CInsertPartitionDlg(CWnd* parent);

    // Marks the partition the style has (appended when it is not a standard one).
    void AddExisting(INT id, LPCWSTR name, INT hasLeaders);
    INT GetPartitionId() const { return m_result.id; }
    LPCWSTR GetPartitionName() const { return m_result.name; }
    INT GetHasLeaders() const { return m_result.hasLeaders; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void SwitchControls();
    bool NameExists(LPCWSTR name) const;

    TrmArray<PartitionEx> m_candidates;
    PartitionEx m_result{};
};

// Copies at most `size` - 1 characters of `text` into `buffer`, terminated.
void CopyCut(WCHAR* buffer, INT size, LPCWSTR text);
