#include "SinkOptions.hpp"
#include "SinkServer.hpp"

#include "core/build/BuildSettings.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <exception>
#include <iostream>
#include <pthread.h>
#include <thread>

namespace {

int DefaultPort(const Sink::SinkOptions& options)
{
    std::filesystem::path file = options.settingsFile.value_or(FENCELINE_DEFAULT_BUILD_SETTINGS);
    return Quillhaven::QuillCore::BuildUtils::BuildSettings::LoadFile(file).LocalSinkPort;
}

} // namespace

int main(int argc, char** argv)
{
    Sink::SinkOptions options;
    try {
        options = Sink::ParseSinkOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& error) {
        std::cerr << "fenceline-sink: " << error.what() << "\n";
        return 2;
    }
    if (options.help) {
        std::cout << Sink::SinkUsage();
        return 0;
    }

    // Ctrl-C and SIGTERM are taken by a thread of ours, so the server stops cleanly between requests.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        Sink::SinkServerSettings settings;
        settings.port = options.port ? *options.port : DefaultPort(options);
        settings.out = options.out;
        settings.failEvery = options.failEvery;
        settings.printLine = [](const std::string& line) { std::cout << line << std::endl; };
        Sink::SinkServer server(settings);
        std::cout << "fenceline-sink listening on " << server.BaseUrl() << std::endl;

        std::atomic<bool> served{false};
        std::thread waiter([&server, &served, signals] {
            int received = 0;
            sigwait(&signals, &received);
            // A stop that comes before the server is in its accept loop does not reach it: ask until it ends.
            while (!served) {
                server.Stop();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        server.Run();
        served = true;
        // The waiter may still be stopping (or, when the server ended by itself, still waiting): wake it and
        // let it finish before the server goes away.
        pthread_kill(waiter.native_handle(), SIGTERM);
        waiter.join();
        std::cout << "fenceline-sink stopped after " << server.RequestCount() << " requests" << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "fenceline-sink: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
