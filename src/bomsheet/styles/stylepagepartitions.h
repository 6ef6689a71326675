// `CSpcStylePartitionsEmb`: the "Partitions" page of the style editor, the partitions with their
// leader flag and quantity symbol.
#pragma once

#include "stylepagelist.h"

class CSpcStylePartitionsEmb : public CSpcStyleListPage {
public:
    CSpcStylePartitionsEmb();
    void SetStyle(ISpecificationStyle* style);
    void Exchange(int direction) override;
    // Stores the page, then the style with a new reference (null without one).
    ISpecificationStyle* GetStyle();

protected:
    const ColumnSpec* Columns(int& count) const override;
    INT ItemCount() const override { return m_style->GetPartitionCount(); }
    void OnAdd() override;
    void OnChangeName() override;
    void RemoveItem(INT index) override { m_style->RemovePartition(index); }
    void MoveItem(INT to, INT from) override { m_style->MovePartition(to, from); }

private:
    void InsertRow(INT index, INT id);
    INT NextUserPartitionId();

    INT m_maxUserPartitionId = 100;
};
