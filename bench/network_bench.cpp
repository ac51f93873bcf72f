// One link on one port, for bench/network_bench.py: connects (timed, the connect's own
// pause left out), says "@ready", takes what arrives in 60 Hz steps as the frame loop
// does and checks it against the pattern (byte k is k mod 256) until it has `bytes` of
// them, then stays connected and silent and counts the wake-ups of the link's threads.
// Prints one line of figures. Not a test.
//   network_bench PORT BYTES SILENT_SECONDS
#include <dirent.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "serial/link/use_serial.h"
#include "serial/transports/port_opener.h"
#include "serial/transports/serial_platform_linux.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Context switches of every thread but this one: the link's reader and writer.
long linkThreadSwitches() {
    const long self = syscall(SYS_gettid);
    long total = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return -1;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.' || std::stol(task->d_name) == self) continue;
        std::ifstream status(std::string("/proc/self/task/") + task->d_name + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.find("ctxt_switches:") != std::string::npos) total += std::stol(line.substr(line.find(':') + 1));
        }
    }
    closedir(tasks);
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::string port = argv[1];
    const uint64_t bytes = std::stoull(argv[2]);
    const int silentSeconds = std::stoi(argv[3]);
    serial::LinuxPlatformConfig config;
    config.lockDirs = {};
    // The connect's 1 s pause is not part of the connect time.
    config.sleep = [](uint32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    serial::LinuxSerialPlatform local(config);
    serial::PortOpenerByName ports(local, local);
    useSerial link(serial::SerialSystem(local, ports, local));

    const auto connectStart = Clock::now();
    link.connect(port, 115200);
    const double connectMs = std::chrono::duration<double, std::milli>(Clock::now() - connectStart).count();
    if (!link.snapshot().connected) return 3;
    std::cout << "@ready" << std::endl;

    const double cpuStart = cpuSeconds();
    const long switchesAtStart = linkThreadSwitches();
    const auto start = Clock::now();
    uint64_t received = 0;
    uint64_t firstWrong = UINT64_MAX;
    ReceivedBytes taken;
    while (received < bytes && Clock::now() - start < std::chrono::seconds(120)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        link.takeReceived(taken);
        for (const auto& chunk : taken.chunks) {
            for (const char c : chunk.bytes) {
                if (static_cast<uint8_t>(c) != static_cast<uint8_t>(received) && firstWrong == UINT64_MAX) firstWrong = received;
                ++received;
            }
        }
    }
    const double cpu = cpuSeconds() - cpuStart;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    // The reader's rest after the last bytes is part of receiving them.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long switchesBefore = linkThreadSwitches();
    const long dataSwitches = switchesBefore - switchesAtStart;
    std::this_thread::sleep_for(std::chrono::seconds(silentSeconds));
    const long silentSwitches = linkThreadSwitches() - switchesBefore;
    std::printf("port=%s connect_ms=%.1f received=%llu exact=%s seconds=%.1f cpu_s=%.3f wakeups=%ld silent_wakeups=%ld\n",
                port.c_str(), connectMs, static_cast<unsigned long long>(received),
                firstWrong == UINT64_MAX && received == bytes ? "yes" : "no", seconds, cpu, dataSwitches,
                silentSwitches);
    std::fflush(stdout);
    link.close();
    return 0;
}
