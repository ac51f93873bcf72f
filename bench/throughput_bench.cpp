// How much the receive path takes in through a real pty, and how late. A writer sends
// a numbered pattern through a socat pty pair for 10 s, paced at 200,000 bytes a
// second (2,000,000 baud, 8N1) and then as fast as it can; on the Linux platform the
// link's reader drains the port as bytes arrive and wakes the frame loop, whose
// receive step takes what it handed over at once, and again in each of 60 frames a
// second, as the program's frame loop does. Beside it, in the same run, a plain read()
// loop drains a second pair fed the same way. Not a test: it prints what it measured.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console_capture.h"
#include "device_end.h"
#include "gui/window/monitor_state.h"
#include "gui/window/receive_history.h"
#include "serial/link/use_serial.h"
#include "serial/transports/serial_platform_linux.h"
#include "socat_pair.h"
#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kRunTime = std::chrono::seconds(10);
constexpr auto kDrainTime = std::chrono::seconds(3);  // for what is still in the pipes at the end
constexpr uint32_t kPacedRate = 200000;
constexpr uint32_t kFlood = 0;
constexpr int kFramesPerSecond = 60;
constexpr auto kFramePeriod = std::chrono::nanoseconds(1000000000 / kFramesPerSecond);
constexpr size_t kRecordSize = 16;
constexpr size_t kWriteChunk = 64 * 1024;
constexpr uint64_t kNoDifference = UINT64_MAX;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Record k of the pattern: k in ten digits, a blank, four letters that follow k, a line feed.
void fillPattern(uint64_t offset, char* out, size_t count) {
    char record[kRecordSize];
    uint64_t number = offset / kRecordSize;
    size_t at = offset % kRecordSize;
    while (count > 0) {
        uint64_t digits = number;
        for (int i = 9; i >= 0; --i, digits /= 10) record[i] = static_cast<char>('0' + digits % 10);
        record[10] = ' ';
        for (int i = 0; i < 4; ++i) record[11 + i] = static_cast<char>('a' + (number + i) % 26);
        record[15] = '\n';
        const size_t run = std::min(count, kRecordSize - at);
        std::memcpy(out, record + at, run);
        out += run;
        count -= run;
        at = 0;
        ++number;
    }
}

// Compares a received stream with the pattern from its first byte on.
class PatternCheck {
public:
    void check(const char* bytes, size_t count) {
        if (firstDifference_ == kNoDifference) {
            expected_.resize(count);
            fillPattern(received_, expected_.data(), count);
            const auto diff = std::mismatch(bytes, bytes + count, expected_.begin());
            if (diff.first != bytes + count) firstDifference_ = received_ + static_cast<uint64_t>(diff.first - bytes);
        }
        received_ += count;
    }
    // Whether text is the newest `length` bytes received.
    bool isNewest(const char* text, size_t length) {
        if (length > received_ || !exact()) return false;
        expected_.resize(length);
        fillPattern(received_ - length, expected_.data(), length);
        return std::equal(text, text + length, expected_.begin());
    }
    uint64_t received() const { return received_; }
    bool exact() const { return firstDifference_ == kNoDifference; }
    uint64_t firstDifference() const { return firstDifference_; }

private:
    uint64_t received_ = 0;
    uint64_t firstDifference_ = kNoDifference;
    std::vector<char> expected_;
};

// When each byte went into the pty: the writer thread publishes one mark a write,
// readers on other threads look marks up.
class WriteLog {
public:
    WriteLog() : marks_(kCapacity) {}

    bool full() const { return count_.load(std::memory_order_relaxed) == kCapacity; }
    void record(uint64_t endOffset, Clock::time_point at) {
        const size_t n = count_.load(std::memory_order_relaxed);
        marks_[n] = {endOffset, at};
        count_.store(n + 1, std::memory_order_release);
    }
    // The time of the write that carried the byte at offset; false while it is unlogged.
    bool writtenAt(uint64_t offset, Clock::time_point& at) const {
        const auto end = marks_.begin() + static_cast<std::ptrdiff_t>(count_.load(std::memory_order_acquire));
        const auto mark =
            std::upper_bound(marks_.begin(), end, offset, [](uint64_t o, const Mark& m) { return o < m.endOffset; });
        if (mark == end) return false;
        at = mark->at;
        return true;
    }
    uint64_t sent() const {
        const size_t n = count_.load(std::memory_order_acquire);
        return n == 0 ? 0 : marks_[n - 1].endOffset;
    }

private:
    static constexpr size_t kCapacity = size_t{1} << 21;
    struct Mark {
        uint64_t endOffset;
        Clock::time_point at;
    };
    std::vector<Mark> marks_;
    std::atomic<size_t> count_{0};
};

struct Schedule {
    Clock::time_point start;
    Clock::time_point end;  // the writers stop here; rates count what came before it
};

struct WriterFigures {
    uint64_t sent = 0;
    double mostBehindMs = 0;  // paced only: how far the pty held the writer behind its rate
    std::string fault;
};

// Writes the pattern to fd until the schedule ends: at rate bytes a second, or as fast
// as the pty takes it when rate is kFlood.
void runWriter(int fd, uint32_t rate, Schedule schedule, WriteLog& log, WriterFigures& figures,
               std::atomic<bool>& done) {
    std::vector<char> chunk(kWriteChunk);
    std::this_thread::sleep_until(schedule.start);
    for (Clock::time_point now; (now = Clock::now()) < schedule.end && !log.full();) {
        size_t want = kWriteChunk;
        if (rate != kFlood) {
            const auto due = static_cast<uint64_t>(seconds(now - schedule.start) * rate);
            if (due <= figures.sent) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            want = static_cast<size_t>(std::min<uint64_t>(due - figures.sent, kWriteChunk));
            figures.mostBehindMs = std::max(figures.mostBehindMs, 1000.0 * static_cast<double>(want) / rate);
        }
        fillPattern(figures.sent, chunk.data(), want);
        const ssize_t written = write(fd, chunk.data(), want);
        if (written > 0) {
            figures.sent += static_cast<uint64_t>(written);
            log.record(figures.sent, Clock::now());
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR) {
            figures.fault = std::string("write: ") + std::strerror(errno);
            break;
        }
        pollfd room{fd, POLLOUT, 0};
        poll(&room, 1, 10);
    }
    if (log.full()) figures.fault = "write log full";
    done = true;
}

struct ReaderFigures {
    PatternCheck stream;
    uint64_t receivedInRun = 0;  // before the writers stopped
    double longestDelayMs = 0;   // from a byte's write to its arrival here
};

// Notes bytes that a reader has just taken in, and gives the time when the oldest of
// them, which waited longest, was written.
Clock::time_point noteArrival(ReaderFigures& figures, const WriteLog& log, const char* bytes, size_t count,
                              Clock::time_point arrived, const Schedule& schedule) {
    Clock::time_point written = arrived;  // a write not logged yet has only just happened
    if (log.writtenAt(figures.stream.received(), written) && arrived > written) {
        figures.longestDelayMs = std::max(figures.longestDelayMs, milliseconds(arrived - written));
    }
    figures.stream.check(bytes, count);
    if (arrived <= schedule.end) figures.receivedInRun = figures.stream.received();
    return written;
}

bool finished(const ReaderFigures& figures, const WriteLog& log, const std::atomic<bool>& writerDone,
              const Schedule& schedule) {
    if (writerDone && figures.stream.received() >= log.sent()) return true;
    return Clock::now() > schedule.end + kDrainTime;
}

// A read() loop that drains its port as fast as bytes come.
void runPlainReader(int fd, const WriteLog& log, const std::atomic<bool>& writerDone, Schedule schedule,
                    ReaderFigures& figures) {
    std::vector<char> buffer(64 * 1024);
    while (!finished(figures, log, writerDone, schedule)) {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, 10) <= 0) continue;
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got > 0) noteArrival(figures, log, buffer.data(), static_cast<size_t>(got), Clock::now(), schedule);
    }
}

// The frame loop's wake-up: the link's reader posts it when bytes wait, as it posts
// glfwPostEmptyEvent in the program.
class FrameWake {
public:
    void post() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            posted_ = true;
        }
        changed_.notify_one();
    }
    // Sleeps until posted or until `until`; whether it was posted.
    bool waitUntil(Clock::time_point until) {
        std::unique_lock<std::mutex> lock(mutex_);
        const bool posted = changed_.wait_until(lock, until, [&] { return posted_; });
        posted_ = false;
        return posted;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool posted_ = false;
};

struct MonitorFigures {
    ReaderFigures reader;  // arrival here is the end of the frame's receive step
    bool historyFaithful = true;
    uint64_t dropped = 0;  // by the hand-over, which keeps 16 MiB for a window that falls behind
    uint32_t mostWaitingBefore = 0;
    uint32_t mostWaitingAfter = 0;
    double longestStepMs = 0;
    double longestFrameGapMs = 0;
    std::vector<Clock::time_point> stepStarts;
    // For each frame that took bytes in: when the oldest of them was written.
    std::vector<std::pair<size_t, Clock::time_point>> oldestTaken;
};

// The most receive steps that began after a byte could have reached the port (transit
// after its write) and yet left it for a later frame. 0: every byte showed in the first
// frame that could take it, so the history is at most one frame behind the device.
long mostFramesPassedOver(const MonitorFigures& figures, Clock::duration transit) {
    long most = 0;
    for (const auto& [step, written] : figures.oldestTaken) {
        const auto thisStep = figures.stepStarts.begin() + static_cast<std::ptrdiff_t>(step);
        const auto firstChance = std::upper_bound(figures.stepStarts.begin(), thisStep, written + transit);
        most = std::max<long>(most, thisStep - firstChance);
    }
    return most;
}

uint32_t bytesWaiting(int fd) {
    int count = 0;
    return ioctl(fd, FIONREAD, &count) == 0 && count > 0 ? static_cast<uint32_t>(count) : 0;
}

// Notes what one receive step took in; bytes taken before frame `frame` show in it.
void noteStep(const MonitorState& state, const WriteLog& log, Schedule schedule, size_t frame,
              Clock::time_point shown, MonitorFigures& figures) {
    const ReceivedBytes& taken = state.received;
    figures.dropped += taken.dropped;
    for (size_t i = 0; i < taken.chunks.size(); ++i) {
        const std::string& bytes = taken.chunks[i].bytes;
        const auto written = noteArrival(figures.reader, log, bytes.data(), bytes.size(), shown, schedule);
        if (i == 0) figures.oldestTaken.emplace_back(frame, written);
    }
    const uint64_t shownLength = std::min<uint64_t>(state.historyLength, figures.reader.stream.received());
    const char* newest = state.historyText + state.historyLength - shownLength;
    if (state.historyLength > kHistoryMaxLength || !figures.reader.stream.isNewest(newest, shownLength)) {
        figures.historyFaithful = false;
    }
}

// The frame loop's part, as the program runs it: between frames it sleeps until the
// reader wakes it and takes what was handed over; every frame period a frame runs its
// own receive step.
void runFrames(MonitorState& state, FrameWake& wake, const WriteLog& log, const std::atomic<bool>& writerDone,
               Schedule schedule, MonitorFigures& figures) {
    const int port = static_cast<int>(state.monitorSerial.snapshot().port);
    std::vector<Clock::time_point>& stepStarts = figures.stepStarts;
    for (auto next = schedule.start; !finished(figures.reader, log, writerDone, schedule); next += kFramePeriod) {
        while (wake.waitUntil(next)) {
            receiveStep(state);
            noteStep(state, log, schedule, stepStarts.size(), Clock::now(), figures);
        }
        figures.mostWaitingBefore = std::max(figures.mostWaitingBefore, bytesWaiting(port));
        const Clock::time_point stepStart = Clock::now();
        receiveStep(state);
        const Clock::time_point shown = Clock::now();
        figures.mostWaitingAfter = std::max(figures.mostWaitingAfter, bytesWaiting(port));
        figures.longestStepMs = std::max(figures.longestStepMs, milliseconds(shown - stepStart));
        if (!stepStarts.empty()) {
            const double gapMs = milliseconds(stepStart - stepStarts.back());
            figures.longestFrameGapMs = std::max(figures.longestFrameGapMs, gapMs);
        }
        stepStarts.push_back(stepStart);
        noteStep(state, log, schedule, stepStarts.size() - 1, shown, figures);
    }
}

struct RunFigures {
    uint32_t rate = 0;
    WriterFigures monitorWriter, plainWriter;
    MonitorFigures monitor;
    ReaderFigures plain;
    std::string fault;
};

// Connects the monitor's link to the port; the console lines of connect and
// disconnect are kept out of the figures.
bool connectQuietly(useSerial& link, const std::string& port, std::string& console) {
    test_support::ConsoleCapture lines;
    link.connect(port, 2000000);
    console = lines.out() + lines.err();
    return link.snapshot().connected;
}

void disconnectQuietly(useSerial& link) {
    test_support::ConsoleCapture quiet;
    link.disconnect();
}

RunFigures measure(uint32_t rate) {
    RunFigures figures;
    figures.rate = rate;
    test_support::TempDir monitorDir, plainDir, locks;
    test_support::SocatPair monitorPair(monitorDir.path()), plainPair(plainDir.path());
    if (!monitorPair.ready() || !plainPair.ready()) {
        figures.fault = "socat did not start: " + monitorPair.log() + plainPair.log();
        return figures;
    }
    serial::LinuxPlatformConfig config;
    config.lockDirs = {locks.path()};
    // Connect's pause is not part of the figures; a short real one keeps the reader's
    // rests from spinning.
    config.sleep = [](uint32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    serial::LinuxSerialPlatform platform(config);
    FrameWake wake;
    useSerial link(platform);
    // As the program's: at most one wake-up a 60 Hz frame.
    link.setReceiveWake([&wake] { wake.post(); }, std::chrono::milliseconds(16));
    auto state = std::make_unique<MonitorState>(link);
    std::string console;
    const test_support::DeviceEnd monitorDevice(monitorPair.devicePath()), plainDevice(plainPair.devicePath());
    const int plainPort = open(plainPair.portPath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (!monitorDevice.isOpen() || !plainDevice.isOpen() || plainPort < 0) {
        figures.fault = std::string("cannot open a pty end: ") + std::strerror(errno);
    } else if (!connectQuietly(link, monitorPair.portPath(), console)) {
        figures.fault = "connect failed: " + console;
    } else {
        WriteLog monitorLog, plainLog;
        std::atomic<bool> monitorWriterDone{false}, plainWriterDone{false};
        const auto start = Clock::now() + std::chrono::milliseconds(100);
        const Schedule schedule{start, start + kRunTime};
        std::thread monitorWriter(runWriter, monitorDevice.fd(), rate, schedule, std::ref(monitorLog),
                                  std::ref(figures.monitorWriter), std::ref(monitorWriterDone));
        std::thread plainWriter(runWriter, plainDevice.fd(), rate, schedule, std::ref(plainLog),
                                std::ref(figures.plainWriter), std::ref(plainWriterDone));
        std::thread plainReader(runPlainReader, plainPort, std::cref(plainLog), std::cref(plainWriterDone), schedule,
                                std::ref(figures.plain));
        runFrames(*state, wake, monitorLog, monitorWriterDone, schedule, figures.monitor);
        monitorWriter.join();
        plainWriter.join();
        plainReader.join();
        disconnectQuietly(link);
    }
    if (plainPort >= 0) close(plainPort);
    return figures;
}

std::string streamVerdict(const ReaderFigures& reader, uint64_t sent) {
    if (!reader.stream.exact()) return "no: differs from byte " + std::to_string(reader.stream.firstDifference());
    if (reader.stream.received() < sent) return "no: " + std::to_string(sent - reader.stream.received()) + " missing";
    return "yes";
}

double rateOf(const ReaderFigures& reader) { return static_cast<double>(reader.receivedInRun) / seconds(kRunTime); }

// A byte counts as at the port once the pty's longest transit in the same run, the
// plain reader's longest delay, has passed since its write.
long framesPassedOver(const RunFigures& run) {
    const auto transit = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(run.plain.longestDelayMs));
    return mostFramesPassedOver(run.monitor, transit);
}

std::string number(double value, int decimals = 0) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// One line of figures: the receive step's, and the plain reader's where it has one.
void row(const std::string& label, const std::string& monitor, const std::string& plain = "") {
    std::printf("  %-42s %22s", label.c_str(), monitor.c_str());
    if (!plain.empty()) std::printf(" %20s", plain.c_str());
    std::printf("\n");
}

void printRun(const RunFigures& run) {
    std::printf("\n%s, %lld s, receive step at %d frames/s\n",
                run.rate == kFlood ? "As fast as the writer can" : "Paced at 200000 B/s (2000000 baud 8N1)",
                static_cast<long long>(kRunTime.count()), kFramesPerSecond);
    if (!run.fault.empty()) {
        std::printf("  not measured: %s\n", run.fault.c_str());
        return;
    }
    const MonitorFigures& m = run.monitor;
    const double frameMs = milliseconds(kFramePeriod);
    row("", "receive step", "plain read() loop");
    row("bytes sent", std::to_string(run.monitorWriter.sent), std::to_string(run.plainWriter.sent));
    row("bytes received", std::to_string(m.reader.stream.received()), std::to_string(run.plain.stream.received()));
    row("the pattern exactly, in order, complete", streamVerdict(m.reader, run.monitorWriter.sent),
        streamVerdict(run.plain, run.plainWriter.sent));
    row("rate absorbed while sending (B/s)", number(rateOf(m.reader)), number(rateOf(run.plain)));
    row("longest delay, write to taken in (ms)", number(m.reader.longestDelayMs, 2),
        number(run.plain.longestDelayMs, 2));
    row("  the same in frame periods", number(m.reader.longestDelayMs / frameMs, 2));
    row("frames that passed a byte over, at most", std::to_string(framesPassedOver(run)));
    row("  the same, counting 1 ms of transit", std::to_string(mostFramesPassedOver(m, std::chrono::milliseconds(1))));
    row("history = newest bytes after every frame", m.historyFaithful ? "yes" : "no");
    row("bytes dropped by the hand-over", std::to_string(m.dropped));
    row("most bytes waiting at a frame's start", std::to_string(m.mostWaitingBefore));
    row("most bytes left waiting after its step", std::to_string(m.mostWaitingAfter));
    row("longest receive step (ms)", number(m.longestStepMs, 3));
    row("longest gap between frames (ms)", number(m.longestFrameGapMs, 2));
    row("frames", std::to_string(m.stepStarts.size()));
    if (run.rate != kFlood) {
        row("writer held behind its rate, at most (ms)", number(run.monitorWriter.mostBehindMs, 2),
            number(run.plainWriter.mostBehindMs, 2));
    }
    for (const auto* writer : {&run.monitorWriter, &run.plainWriter}) {
        if (!writer->fault.empty()) std::printf("  writer stopped early: %s\n", writer->fault.c_str());
    }
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

void printTargets(const RunFigures& paced, const RunFigures& flood) {
    const bool noLoss = paced.fault.empty() && streamVerdict(paced.monitor.reader, paced.monitorWriter.sent) == "yes" &&
                        paced.monitor.historyFaithful && paced.monitor.dropped == 0;
    std::printf("\nTargets\n");
    std::printf("  no byte lost at 200000 B/s: %s\n", verdict(noLoss));
    for (const RunFigures* run : {&paced, &flood}) {
        const char* name = run->rate == kFlood ? "as fast as it can" : "paced";
        std::printf("  history at most one frame behind (%s): %s (a byte passed over by %ld frames at most; "
                    "longest delay %.2f ms)\n",
                    name, verdict(run->fault.empty() && framesPassedOver(*run) == 0), framesPassedOver(*run),
                    run->monitor.reader.longestDelayMs);
        std::printf("  receive path absorbs at least half the plain reader's rate (%s): %s (%.0f of %.0f B/s)\n", name,
                    verdict(run->fault.empty() && 2 * rateOf(run->monitor.reader) >= rateOf(run->plain)),
                    rateOf(run->monitor.reader), rateOf(run->plain));
    }
    std::printf("  a pty holds a writer back rather than drop bytes: \"writer held behind\" shows if it had to\n");
    std::printf("  the reader drains the port as bytes arrive; a receive step takes all it has handed over\n");
}

}  // namespace

int main() {
    const RunFigures paced = measure(kPacedRate);
    printRun(paced);
    const RunFigures flood = measure(kFlood);
    printRun(flood);
    printTargets(paced, flood);
    return paced.fault.empty() && flood.fault.empty() ? 0 : 1;
}
