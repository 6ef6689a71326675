// Names of the Windows constants a resource script may use (styles, menu flags, languages,
// dialog command ids), with their Windows values.
#pragma once

#include <cstdint>
#include <string>

namespace rc {

bool LookUpConstant(const std::string& name, std::uint32_t& value);

}  // namespace rc
