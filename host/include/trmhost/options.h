// The host program's command line.
#pragma once

#include <string>
#include <vector>

#include "win/hostidentity.h"

namespace trm::host {

enum class Language { English, Russian };

// The check of what the document's objects must be runs after every command in Debug builds (the
// sanitize build and the tests among them); a Release session runs it with --check only, and
// pays nothing for it otherwise.
#ifdef NDEBUG
inline constexpr bool kCheckByDefault = false;
#else
inline constexpr bool kCheckByDefault = true;
#endif

struct HostOptions {
    HostIdentity host = kDwgHost;
    Language language = Language::English;
    std::string document;  // the document to work on; empty for none
    std::string script;    // the action script; empty: actions come from the terminal
    std::string settings;  // the settings folder; empty: see SessionSettings
    bool debug = false;    // echo the debug output and the plug-ins' trace reports to stderr
    bool help = false;     // list the commands and script actions, then end
    bool check = kCheckByDefault;  // check what the document's objects must be after every command
};

// Reads the arguments after the program name. On a fault answers false with the reason.
bool ParseArguments(const std::vector<std::string>& args, HostOptions& options, std::string& error);

// How trmhost is started and what it does with a document, a script and the terminal.
std::string Usage(Language language = Language::English);

// The settings folder a session remembers values in. A script runs on an empty folder of its
// own, removed when the session ends, so that what another run remembered (a wall, a bend
// radius) cannot change what the script meets; --settings DIR names the folder instead. Without
// a script the session keeps TRM_SETTINGS_DIR, else the person's ~/.config/trm. The folder is
// passed on in TRM_SETTINGS_DIR, which is restored when the session ends.
class SessionSettings {
public:
    explicit SessionSettings(const HostOptions& options);
    ~SessionSettings();
    SessionSettings(const SessionSettings&) = delete;
    SessionSettings& operator=(const SessionSettings&) = delete;

    // False with the reason when no folder of its own could be made.
    bool Ready(std::string& error) const;

private:
    void Use(const std::string& folder);

    bool m_changed = false;
    bool m_hadPrevious = false;
    std::string m_previous;
    std::string m_scratch;  // the folder of its own, removed at the end
    std::string m_error;
};

}  // namespace trm::host
