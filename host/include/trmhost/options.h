// The host program's command line.
#pragma once

#include <string>
#include <vector>

#include "win/hostidentity.h"

namespace trm::host {

enum class Language { English, Russian };

struct HostOptions {
    HostIdentity host = kDwgHost;
    Language language = Language::English;
    std::string document;  // the document to work on; empty for none
    std::string script;    // the action script; empty: actions come from the terminal
    bool debug = false;    // echo the debug output and the plug-ins' trace reports to stderr
    bool help = false;     // list the commands and script actions, then end
};

// Reads the arguments after the program name. On a fault answers false with the reason.
bool ParseArguments(const std::vector<std::string>& args, HostOptions& options, std::string& error);

std::string Usage();

}  // namespace trm::host
