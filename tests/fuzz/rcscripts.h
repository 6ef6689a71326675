// The project's resource scripts as fuzz seeds, and their compilation by the resource compiler's
// own reader, as trmrc does it.
#pragma once

#include <string>
#include <vector>

#include "compiler.h"

namespace trm::fuzz {

// The scripts of the project that together hold every kind of resource the compiler knows
// (paths relative to the source tree).
const std::vector<std::string>& SampleScripts();
std::string SourcePath(const std::string& relative);

// Compiles one script file; false, with the compiler's "file:line: reason", when it is refused.
bool CompileScript(const std::string& path, std::vector<rc::Resource>& resources, std::string& message);

// A script made to stand alone: the headers it includes from its own folder written in its
// place, and the files it names replaced by the fuzz target's own picture and data files.
std::string StandaloneScript(const std::string& path);
// Makes those files in `folder`.
void WriteScriptFiles(const std::string& folder);

}  // namespace trm::fuzz
