// trmhost: plays the CAD host. Starts the platform, loads the plug-ins and runs a script.
#include <csignal>
#include <iostream>

#include "trmhost/host.h"
#include "trmhost/platformsession.h"
#include "win/eventlog.h"

int main(int argc, char** argv) {
    // A file that grows past the session's size limit is refused with its reason; the signal
    // would end the session instead.
    std::signal(SIGXFSZ, SIG_IGN);
    // The event list is the tests' view of the platform, and no test reads this process's.
    trm::KeepEvents(false);
    trm::host::HostOptions options;
    std::string error;
    if (!trm::host::ParseArguments({argv + 1, argv + argc}, options, error)) {
        std::cerr << "trmhost: " << error << "\n" << trm::host::Usage(options.language);
        return trm::host::kExitUsage;
    }
    if (options.help)
        std::cout << trm::host::Usage(options.language);
    const trm::host::SessionSettings settings(options);
    if (!settings.Ready(error)) {
        std::cerr << "trmhost: " << error << "\n";
        return trm::host::kExitFailed;
    }
    trm::host::Host host(options, std::cin, std::cout, std::cerr);
    trm::host::PlatformSession platform;
    platform.Attach(host);
    return host.Run();
}
