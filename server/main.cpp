// drovik-server: the reference game server for playing online on one's own machine.
//
//   drovik-server [--host 127.0.0.1] [--port 8080] [--db DIR] [--hd DIR]
//
// Serves until interrupted (Ctrl-C). On start it names its database folder and prints the
// settings.ini lines that point the game at it.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "server/form.h"
#include "server/hd_pack.h"
#include "server/reference_server.h"

namespace fs = std::filesystem;

namespace {

// The stream is the caller's choice: asked-for help goes to standard output, help after a mistake
// to standard error.
void usage(std::ostream& out) {
    out << "usage: drovik-server [--host HOST] [--port PORT] [--db DIR] [--hd DIR]\n"
           "  --host HOST  address to listen on (default 127.0.0.1)\n"
           "  --port PORT  port to listen on, 1 to 65535 (default 8080)\n"
           "  --db DIR     folder of the database and the recorder's uploads\n"
           "               (default ./server-data; made when missing)\n"
           "  --hd DIR     folder of the HD pack's tiles trax<T>_<PP>.jpg (default: none)\n";
}

// Where the game keeps settings.ini, as the game itself finds it.
fs::path gameDocumentsDir() {
    // A relative or empty value is passed over and HOME is tried next. With HOME=/home/player and
    // no XDG_DATA_HOME the result is /home/player/.local/share/drovik-racing; with neither usable
    // it is a folder relative to the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return fs::path(xdg) / "drovik-racing";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return fs::path(home) / ".local/share/drovik-racing";
    return "drovik-racing";
}

}  // namespace

// Exit status 0 means help was shown or the server was stopped by a signal, 1 that it could not
// start, and 2 that the command line was wrong.
int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    int port = 8080;
    server::Options options;
    options.dbDir = "server-data";
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            usage(std::cout);
            return 0;
        }
        // The options left here all take a value, so an option in last place is incomplete. This
        // must be tested before the ++i below reads that value.
        if (i + 1 >= args.size() ||
            (arg != "--host" && arg != "--port" && arg != "--db" && arg != "--hd")) {
            std::cerr << "drovik-server: unknown or incomplete option \"" << arg << "\"\n";
            usage(std::cerr);
            return 2;
        }
        const std::string& value = args[++i];
        if (arg == "--host") {
            host = value;
        } else if (arg == "--port") {
            // Port 0 is refused here, although start() would take it to mean any free port.
            auto number = server::wholeNumber(value, 1, 65535);
            if (!number) {
                std::cerr << "drovik-server: --port takes a port from 1 to 65535, not \"" << value
                          << "\"\n";
                return 2;
            }
            port = static_cast<int>(*number);
        } else if (arg == "--db") {
            options.dbDir = value;
        } else {
            options.hdDir = value;
        }
    }
    std::error_code ec;
    // The absolute path makes the folder printed below clear wherever the server was started. If
    // it cannot be worked out, the path stays as given.
    fs::path absoluteDb = fs::absolute(options.dbDir, ec);
    if (!ec) options.dbDir = absoluteDb;

    // The serving threads inherit this mask, so the interrupt reaches the sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Must come before start(), which makes the threads. A signal that arrives before sigwait
    // stays pending and is taken there, so an early Ctrl-C is not lost.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection that the client has closed then fails with an error instead of
    // ending the process.
    signal(SIGPIPE, SIG_IGN);

    server::ReferenceServer reference(options);
    // start() has already logged the reason when it returns false.
    if (!reference.start(host, port)) return 1;

    std::string gameHost = host == "0.0.0.0" || host.empty() ? "127.0.0.1" : host;
    std::string url = "http://" + gameHost + ":" + std::to_string(reference.port());
    // Used only to count the tiles for the message; the running server has its own HdPack.
    server::HdPack hd(options.hdDir);
    std::cout << "drovik-server: serving on " << url << "\n"
              << "drovik-server: database in " << options.dbDir.string()
              << " (drovik-server.sqlite; recorder uploads in recordings/)\n";
    if (options.hdDir.empty())
        std::cout << "drovik-server: no HD pack (--hd DIR not given)\n";
    else
        std::cout << "drovik-server: HD pack from " << options.hdDir.string() << " ("
                  << hd.tileCount() << " of " << server::kHdTiles << " tiles)\n";
    std::cout << "\nTo play online against it, put these lines in "
              << (gameDocumentsDir() / "settings.ini").string()
              << "\n(or settings.ini in the folder given to the game's --data-dir):\n\n"
              << "[game_server]\n"
              << "host = " << gameHost << "\n"
              << "port = " << reference.port() << "\n"
              << "[list_server]\n"
              << "host = " << gameHost << "\n"
              << "port = " << reference.port() << "\n"
              << "[adverts]\n"
              << "# \"?eea=1\" answers as inside the EEA: the house advert; without it, the "
                 "advert network\n"
              << "consent_url = " << url << "/consent/is_eu.json?eea=1\n"
              << "\nCtrl-C stops the server.\n"
              << std::flush;

    int received = 0;
    // The main thread sleeps here while the server's own threads answer requests.
    sigwait(&stopSignals, &received);
    std::cout << "drovik-server: stopping\n" << std::flush;
    reference.stop();
    return 0;
}
