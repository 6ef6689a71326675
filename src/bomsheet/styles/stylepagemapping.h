// `CSpcStyleMappingEmb`: the "Mapping" page of the style editor, the two columns of the host's
// own bill of materials, kept in the platform settings.
#pragma once

#include "stylepage.h"

class CSpcStyleMappingEmb : public CSpcStylePage {
public:
    CSpcStyleMappingEmb();
    void Exchange(int direction) override;
};
