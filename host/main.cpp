// trmhost: plays the CAD host. Starts the platform, loads the plug-ins and runs a script.
#include <cstdio>

int main(int, char**) {
    std::puts("trmhost");
    return 0;
}
