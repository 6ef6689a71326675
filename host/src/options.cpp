#include "trmhost/options.h"

namespace trm::host {

namespace {

bool ParseHost(const std::string& value, HostOptions& options) {
    if (value == "dwg")
        options.host = kDwgHost;
    else if (value == "inventor")
        options.host = kInventorHost;
    else
        return false;
    return true;
}

bool ParseLanguage(const std::string& value, HostOptions& options) {
    if (value == "en")
        options.language = Language::English;
    else if (value == "ru")
        options.language = Language::Russian;
    else
        return false;
    return true;
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& args, HostOptions& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--debug") {
            options.debug = true;
            continue;
        }
        if (option == "--help") {
            options.help = true;
            continue;
        }
        if (option != "--host" && option != "--lang" && option != "--doc" && option != "--script") {
            error = "unknown argument \"" + option + "\"";
            return false;
        }
        if (i + 1 == args.size() || args[i + 1].empty()) {
            error = option + " needs a value";
            return false;
        }
        const std::string& value = args[++i];
        if (option == "--host" && !ParseHost(value, options)) {
            error = "--host takes dwg or inventor, not \"" + value + "\"";
            return false;
        }
        if (option == "--lang" && !ParseLanguage(value, options)) {
            error = "--lang takes en or ru, not \"" + value + "\"";
            return false;
        }
        if (option == "--doc")
            options.document = value;
        if (option == "--script")
            options.script = value;
    }
    return true;
}

std::string Usage() {
    return "usage: trmhost [--host dwg|inventor] [--lang en|ru] [--doc FILE] [--script FILE] [--debug] [--help]\n"
           "Without --script the actions are read from the terminal; --help (or the action \"command help\")\n"
           "lists the commands of the host and of the loaded plug-ins and the script actions.\n";
}

}  // namespace trm::host
