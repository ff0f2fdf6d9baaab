// The local stand-in backend as a program: devbackend --scenario FILE [--port N] [--host H]
// FILE is read with the fragments of the folder beside it (demo.json: demo.d/*.json), see dev_backend.h.
#include "dev_backend.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    std::string scenario;
    std::string host = "127.0.0.1";
    int port = 54321;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--scenario" && i + 1 < argc) {
            scenario = argv[++i];
        } else if (arg == "--port" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (arg == "--host" && i + 1 < argc) {
            host = argv[++i];
        } else {
            std::cerr << "usage: devbackend --scenario FILE [--port N] [--host H]\n";
            return 2;
        }
    }
    if (scenario.empty() || port <= 0 || port > 65535) {
        std::cerr << "usage: devbackend --scenario FILE [--port N] [--host H]\n";
        return 2;
    }
    try {
        tavrin::dev::DevBackend backend;
        backend.loadScenarioFile(scenario);
        std::cout << "devbackend: serving http://" << host << ":" << port << std::endl;
        backend.serveForever(port, host);
    } catch (const std::exception& e) {
        std::cerr << "devbackend: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
