// The log file: every byte as received, appended; stamps at line starts; flushed by the
// clock; a failing write stops the log with one line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "serial/capture/receive_log.h"
#include "temp_dir.h"
#include "time_zone.h"

namespace {

using namespace std::chrono;
using namespace std::string_literals;
using serial::ArrivalTime;
using serial::ReceiveLog;

// A time of day on the epoch's first day, which a stamp shows unchanged in a zone without offset.
ArrivalTime at(int hour, int minute, int second, int millis) {
    return ArrivalTime{} + hours(hour) + minutes(minute) + seconds(second) + milliseconds(millis);
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look alike here.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LogFile : public testing::Test {
protected:
    // Hands the result back because ASSERT cannot be used in a function that returns a value;
    // callers assert on it.
    bool open(const std::string& path, bool timestamps = false) {
        std::string reason;
        const bool opened = log.open(path, timestamps, reason);
        EXPECT_TRUE(opened) << reason;
        return opened;
    }
    // The two times are independent: nowMs drives the flushing, arrival the stamps.
    void write(const std::string& bytes, uint64_t nowMs = 0, ArrivalTime arrival = {}) {
        log.write(bytes.data(), bytes.size(), nowMs, arrival);
    }

    // The order of the members matters: path is built from dir, and log is given out and err, so
    // those must be built before it and outlive it.
    test_support::TempDir dir;
    const std::string path = dir.path() + "/run.log";
    std::ostringstream out;
    std::ostringstream err;
    ReceiveLog log{out, err};
};

TEST_F(LogFile, KeepsEveryByteAsReceivedAfterWhatTheFileHeld) {
    // The temporary stream closes at the end of this statement, so its bytes are in the file
    // before the log opens it.
    std::ofstream(path, std::ios::binary) << "earlier run\n";
    std::string every;
    for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
    // Adds a broken two-byte sequence, an encoded surrogate and mixed line ends to the 256 byte
    // values. The s suffix keeps the two final NULs, which a plain literal would lose.
    const std::string received = every + "\xc3\x28 \xed\xa0\x80 \r\r\n\0\0"s;
    ASSERT_TRUE(open(path));
    write(received.substr(0, 100), 0);
    write(received.substr(100), 10);
    log.close();
    EXPECT_EQ(contents(path), "earlier run\n" + received);
    EXPECT_EQ(out.str(), "Logging received bytes to " + path + "\nStopped logging to " + path + "\n");
    EXPECT_EQ(err.str(), "");
}

TEST_F(LogFile, ANewFileIsReadableByAllAndWritableByItsOwner) {
    // With no mask the mode shows just as the log asked for it. The mask belongs to the whole
    // process, so it is put back before an assertion can leave the test.
    const mode_t oldMask = umask(0);
    const bool opened = open(path);
    umask(oldMask);
    ASSERT_TRUE(opened);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0644u);
}

// Received chunks, each with its arrival time, and timestamps switched on before a chunk.
struct Chunk {
    std::string bytes;
    ArrivalTime arrival;
    bool timestampsFromHere = true;
};
struct StampCase {
    const char* name;
    // The setting at opening; the first chunk's own flag is applied before any byte is written.
    bool timestamps;
    std::vector<Chunk> chunks;
    std::string expected;
};

class LogStamps : public LogFile, public testing::WithParamInterface<StampCase> {};

TEST_P(LogStamps, StartEachLineWithTheArrivalOfItsFirstByte) {
    // Fixes the zone so that the expected hours hold on a machine set to any other.
    test_support::InTimeZone zone("UTC0");
    ASSERT_TRUE(open(path, GetParam().timestamps));
    for (const Chunk& chunk : GetParam().chunks) {
        log.setTimestamps(chunk.timestampsFromHere);
        write(chunk.bytes, 0, chunk.arrival);
    }
    log.close();
    EXPECT_EQ(contents(path), GetParam().expected);
}

// In LinesAcrossChunks, "ab" opens a line at 03.004 and "c" ends it under that stamp; "d" opens
// the next at 03.050, and its newline at 04.000 adds no stamp. The last chunk holds two empty
// lines and an "x", so its time appears three times. In SwitchedOnMidLineFromTheNextLine, "c"
// finishes a line begun unstamped, "d" gets the stamp, and "f" gets none because stamps are off
// again by then.
INSTANTIATE_TEST_SUITE_P(Serial, LogStamps, testing::Values(
    StampCase{"RawWithout", false, {{"ab", at(1, 2, 3, 4), false}, {"c\nd\n", at(1, 2, 3, 5), false}}, "abc\nd\n"},
    StampCase{"LinesAcrossChunks", true,
              {{"ab", at(1, 2, 3, 4)}, {"c\nd", at(1, 2, 3, 50)}, {"\n", at(1, 2, 4, 0)}, {"\n\nx", at(23, 0, 0, 999)}},
              "01:02:03.004 abc\n01:02:03.050 d\n23:00:00.999 \n23:00:00.999 \n23:00:00.999 x"},
    StampCase{"CarriageReturnEndsNoLine", true, {{"a\rb\r", at(0, 0, 1, 0)}, {"c\r\n", at(0, 0, 2, 0)}},
              "00:00:01.000 a\rb\rc\r\n"},
    StampCase{"NulAndInvalidUtf8Stamped", true, {{"\0\xff\n\xc3"s, at(0, 0, 1, 0)}},
              "00:00:01.000 \0\xff\n00:00:01.000 \xc3"s},
    StampCase{"SwitchedOnMidLineFromTheNextLine", false,
              {{"ab", at(0, 0, 1, 0), false}, {"c\nd", at(0, 0, 2, 0), true}, {"e\nf", at(0, 0, 3, 0), false}},
              "abc\n00:00:02.000 de\nf"}),
    [](const testing::TestParamInfo<StampCase>& info) { return info.param.name; });

TEST_F(LogFile, BytesWaitInTheBufferAtMostTheFlushInterval) {
    ASSERT_TRUE(open(path));
    EXPECT_EQ(log.flushDueAtMs(), std::nullopt);
    write("a", 1000);
    // The first waiting byte sets the due time, 1000 + 250; the "b" written at 1249 does not push
    // it back.
    EXPECT_EQ(log.flushDueAtMs(), 1250u);
    write("b", 1249);
    log.flushIfDue(1249);
    EXPECT_EQ(contents(path), "");
    // A write at the due time itself flushes, and takes its own byte along with the two waiting.
    write("c", 1250);
    EXPECT_EQ(contents(path), "abc");
    EXPECT_EQ(log.flushDueAtMs(), std::nullopt);

    // A quiet port: the owner's wait ends at the due time and flushes.
    write("d", 5000);
    // One millisecond short of 5000 + 250, so "d" stays in the buffer.
    log.flushIfDue(5249);
    EXPECT_EQ(contents(path), "abc");
    log.flushIfDue(*log.flushDueAtMs());
    EXPECT_EQ(contents(path), "abcd");

    write("e", 6000);
    // Writes at once, though "e" is not due before 6250.
    log.flush();
    EXPECT_EQ(contents(path), "abcde");
}

// A full disk, met at each place where the bytes leave for the file.
struct FaultCase {
    const char* name;
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    void (*fault)(ReceiveLog& log);
};

class LogFault : public LogFile, public testing::WithParamInterface<FaultCase> {};

TEST_P(LogFault, StopsTheLogWithOneLine) {
    // This device opens normally and refuses each write as a full disk would, so the fault shows
    // when buffered bytes leave, not at opening.
    ASSERT_TRUE(open("/dev/full"));
    GetParam().fault(log);
    EXPECT_FALSE(log.isOpen());
    EXPECT_EQ(err.str(), "Logging to /dev/full stopped: No space left on device\n");

    // The stopped log must take these calls quietly. The times lie far beyond the flush interval,
    // so a byte still held would be tried again and bring a second line.
    write("more", 10'000);
    log.flushIfDue(20'000);
    log.flush();
    log.close();
    EXPECT_EQ(log.flushDueAtMs(), std::nullopt);
    EXPECT_EQ(err.str(), "Logging to /dev/full stopped: No space left on device\n") << "one line only";
    // The failure has already ended the log, so the later close() adds no "Stopped logging" line.
    EXPECT_EQ(out.str(), "Logging received bytes to /dev/full\n");
}

INSTANTIATE_TEST_SUITE_P(Serial, LogFault, testing::Values(
    FaultCase{"FlushByTheClock", [](ReceiveLog& log) {
                  // These bytes wait from 0, so the write at 250 is the one that meets the full
                  // disk.
                  log.write("abc", 3, 0, {});
                  log.write("d", 1, 250, {});
              }},
    FaultCase{"BurstLargerThanTheBuffer", [](ReceiveLog& log) {
                  // A mebibyte does not fit the buffer, so the write itself must reach the device,
                  // with no time passing.
                  const std::string burst(1 << 20, 'x');
                  log.write(burst.data(), burst.size(), 0, {});
              }},
    FaultCase{"FlushAtDisconnect", [](ReceiveLog& log) {
                  log.write("abc", 3, 0, {});
                  log.flush();
              }},
    FaultCase{"Close", [](ReceiveLog& log) {
                  log.write("abc", 3, 0, {});
                  log.close();
              }}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

struct OpenFailure {
    const char* name;
    // A function of the folder, because the table is built before any test has its temporary
    // folder.
    std::string (*path)(const std::string& dir);
    const char* reason;
};

class LogOpen : public LogFile, public testing::WithParamInterface<OpenFailure> {};

TEST_P(LogOpen, FailsWithTheSystemsReasonAndNoLine) {
    std::string reason;
    EXPECT_FALSE(log.open(GetParam().path(dir.path()), false, reason));
    EXPECT_EQ(reason, GetParam().reason);
    EXPECT_FALSE(log.isOpen());
    // The reason goes back through the parameter alone; reporting it is left to the caller.
    EXPECT_EQ(out.str() + err.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Serial, LogOpen, testing::Values(
    OpenFailure{"FolderMissing", [](const std::string& d) { return d + "/gone/run.log"; }, "No such file or directory"},
    OpenFailure{"AFolder", [](const std::string& d) { return d; }, "Is a directory"},
    OpenFailure{"AFifoNoProgramReads", [](const std::string& d) {
                    const std::string fifo = d + "/pipe";
                    // EXPECT rather than ASSERT, since this lambda returns a string.
                    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
                    return fifo;
                }, "it is a FIFO that no program reads"}),
    [](const testing::TestParamInfo<OpenFailure>& info) { return info.param.name; });

TEST_F(LogFile, AFifoThatAProgramReadsTakesTheBytesAndOpeningNeverWaits) {
    const std::string fifo = dir.path() + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A non-blocking open for reading succeeds with no writer yet. It has to come before the log
    // opens the pipe, which is refused while no program reads it.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(open(fifo));
    write("through the pipe\n");
    // Without the flush the bytes would still wait in the buffer, and the non-blocking read would
    // fail instead of waiting for them.
    log.flush();
    // Zero-filled, so the 17 bytes read end in a NUL and can be taken as a string.
    char got[64] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 17);
    EXPECT_EQ(std::string(got), "through the pipe\n");
    log.close();
    ::close(reader);
    EXPECT_EQ(err.str(), "");
}

// The file is deleted or renamed while bytes come: the bytes written before stay in the
// old file, every later one goes to a new file of the same name, and one line says so.
struct MoveCase {
    const char* name;
    bool renamed;  // else deleted
    void (*between)(ReceiveLog& log);  // how far the first bytes went before the move
};

class LogMoved : public LogFile, public testing::WithParamInterface<MoveCase> {};

TEST_P(LogMoved, GoesOnInANewFileOfTheSameName) {
    ASSERT_TRUE(open(path));
    std::string sent;
    // Makes 18890 bytes: 9445 are written before the move, then 1000, then the last 8445.
    for (int i = 0; i < 2000; ++i) sent += "line " + std::to_string(i) + "\n";
    const size_t half = sent.size() / 2;
    write(sent.substr(0, half), 0);
    GetParam().between(log);
    const std::string moved = dir.path() + "/moved.log";
    // Read before the move because a deleted file cannot be read by name later. Bytes still in the
    // buffer now are missing here and must turn up in the new file.
    const std::string before = contents(path);
    ASSERT_EQ(GetParam().renamed ? std::rename(path.c_str(), moved.c_str()) : std::remove(path.c_str()), 0);
    write(sent.substr(half, 1000), 100);
    // Bytes waiting since 0 are overdue by now, those waiting since 100 are due only at 350;
    // close() must write whatever is left.
    write(sent.substr(half + 1000), 300);
    log.close();
    const std::string old = GetParam().renamed ? contents(moved) : before;
    EXPECT_EQ(old + contents(path), sent) << "the two files hold every byte once, in order";
    // Two writes and a close follow the move, yet the notice comes once.
    EXPECT_EQ(err.str(), "The log file " + path +
                             " was deleted or renamed: logging goes on in a new file of that name\n");
    EXPECT_EQ(out.str(), "Logging received bytes to " + path + "\nStopped logging to " + path + "\n");
}

INSTANTIATE_TEST_SUITE_P(Serial, LogMoved, testing::Values(
    MoveCase{"RenamedWithBytesInTheBuffer", true, [](ReceiveLog&) {}},
    MoveCase{"RenamedAfterAFlush", true, [](ReceiveLog& log) { log.flush(); }},
    MoveCase{"DeletedWithBytesInTheBuffer", false, [](ReceiveLog&) {}},
    MoveCase{"DeletedAfterAFlush", false, [](ReceiveLog& log) { log.flush(); }}),
    [](const testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

TEST_F(LogFile, ANewFileThatCannotBeMadeStopsTheLogWithItsReason) {
    const std::string folder = dir.path() + "/sub";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string inner = folder + "/run.log";
    ASSERT_TRUE(open(inner));
    write("abc");
    ASSERT_EQ(std::remove(inner.c_str()), 0);
    ASSERT_EQ(rmdir(folder.c_str()), 0);
    // The flush finds the file gone and tries to make a new one, which fails for want of the
    // folder. Hence both lines, the notice first.
    log.flush();
    EXPECT_FALSE(log.isOpen());
    EXPECT_EQ(err.str(), "The log file " + inner +
                             " was deleted or renamed: logging goes on in a new file of that name\n"
                             "Logging to " + inner + " stopped: No such file or directory\n");
}

TEST(LogStartFailure, NamesTheFileAndTheReason) {
    // The path is put in as it is, spaces included and without quotes.
    EXPECT_EQ(serial::logStartFailureLine("/home/u/Documents/Serial Monitor/x.log", "Permission denied"),
              "Logging to /home/u/Documents/Serial Monitor/x.log could not start: Permission denied");
}

}  // namespace
