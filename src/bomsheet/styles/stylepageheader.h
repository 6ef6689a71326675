// `CSpcStyleHeaderEmb`: the "Header" page of the style editor, the columns of the specification
// with where each is shown.
#pragma once

#include "stylepagelist.h"

class CSpcStyleHeaderEmb : public CSpcStyleListPage {
public:
    CSpcStyleHeaderEmb();
    void Exchange(int direction) override;

protected:
    const ColumnSpec* Columns(int& count) const override;
    INT ItemCount() const override { return m_style->GetColumnCount(); }
    void OnAdd() override;
    void OnChangeName() override;
    void RemoveItem(INT index) override { m_style->RemoveColumn(index); }
    void MoveItem(INT to, INT from) override { m_style->MoveColumn(to, from); }

private:
    void InsertRow(INT index, INT id);
};
