// The platform's property grid as a script reaches it ("property" in win/script.h): the named
// properties of a document object (its script number, or MonitorAnswer::kLastObject - N for
// "last-N"), listed, or one set as a person types its value into the grid. The object library
// installs it; without one, scripts cannot use it.
#pragma once

#include <string>
#include <vector>

namespace trm {

class IPropertyGrid {
public:
    virtual ~IPropertyGrid() = default;
    // "name = value" lines; false without such an object.
    virtual bool List(int object, std::vector<std::u16string>& lines) = 0;
    // Empty when the object took the value, else why it did not.
    virtual std::string Set(int object, const std::u16string& name, const std::u16string& value) = 0;
    // Why there is no object `object` to list: an object kept unread is named as such.
    virtual std::string Missing(int object) = 0;
};

void SetPropertyGrid(IPropertyGrid* grid);
IPropertyGrid* GetPropertyGrid();

}  // namespace trm
