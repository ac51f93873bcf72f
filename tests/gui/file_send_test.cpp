// Sending a file from the window: Tab's completion of a typed path, and what the send
// row shows of a send under way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "console_capture.h"
#include "fake_link.h"
#include "gui/window/file_send.h"
#include "gui/window/send_progress.h"
#include "temp_dir.h"

namespace {

// The folder is laid out for the cases: two names share "firmware-v", one file is hidden, and each
// name starts with a different letter otherwise. Each stream is a temporary, closed at the end of
// its statement, so the files are on disk before completePath looks.
TEST(CompletePath, CompletesAsFarAsTheFolderAllows) {
    test_support::TempDir dir;
    const std::string root = dir.path() + "/";
    for (const char* file : {"firmware-v1.bin", "firmware-v2.bin", "readme.txt", ".hidden"}) {
        std::ofstream(root + file) << "x";
    }
    // The folder must exist before boot.txt is written, since an ofstream creates files but no
    // folders.
    std::filesystem::create_directory(root + "scripts");
    std::ofstream(root + "scripts/boot.txt") << "x";
    const struct {
        std::string typed;
        std::string completed;
    } cases[] = {
        {root + "fi", root + "firmware-v"},        // what both share
        {root + "firmware-v2", root + "firmware-v2.bin"},
        {root + "r", root + "readme.txt"},
        {root + "sc", root + "scripts/"},          // the only folder gets its slash
        {root + "scripts/", root + "scripts/boot.txt"},
        {root + "x", root + "x"},                  // nothing matches
        {root, root},                              // several, sharing nothing
        {root + ".h", root + ".hidden"},           // hidden only when asked for
        {root + "missing/fi", root + "missing/fi"},
    };
    // A path that cannot be completed, even one in a folder that does not exist, comes back
    // exactly as typed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(completePath(c.typed), c.completed);
    }
}

TEST(CompletePath, TheHomeFolderStandsForTilde) {
    const char* home = std::getenv("HOME");
    // Stops here when HOME is unset, because building a std::string from null below is undefined.
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(expandedPath("~/a.bin"), std::string(home) + "/a.bin");
    EXPECT_EQ(expandedPath("a~/b"), "a~/b");
}

TEST(SendProgress, TheBarShowsForAFileAtOnceAndForLinesOnceTheyWait) {
    SendProgress progress;
    EXPECT_FALSE(sendBarShown(progress));
    progress.busy = true;
    // One millisecond below the delay hides the bar and the delay itself shows it, so the limit is
    // inclusive.
    progress.elapsedMs = kSendBarDelayMs - 1;
    EXPECT_FALSE(sendBarShown(progress)) << "a typed line the port takes at once";
    progress.elapsedMs = kSendBarDelayMs;
    EXPECT_TRUE(sendBarShown(progress));
    // With the time back at zero, only the file's name can be what shows the bar.
    progress.elapsedMs = 0;
    progress.file = "/tmp/image.bin";
    EXPECT_TRUE(sendBarShown(progress));
}

TEST(SendProgress, TellsBytesSentOfTheTotalAndTheRate) {
    SendProgress file;
    file.busy = true;
    file.file = "/home/user/firmware.bin";
    file.total = 1048576;
    file.sent = 524288;
    file.elapsedMs = 2000;
    // 524288 bytes in 2000 ms are 262144 bytes a second, shown as 262.1 because a KB here is 1000
    // bytes. The name comes without its folder.
    EXPECT_EQ(sendProgressText(file), "firmware.bin: 524288 of 1048576 bytes, 262.1 KB/s");
    EXPECT_FLOAT_EQ(sendFraction(file), 0.5f);

    SendProgress lines;
    lines.busy = true;
    lines.total = 24000;
    EXPECT_EQ(sendProgressText(lines), "Sending: 0 of 24000 bytes");
    EXPECT_FLOAT_EQ(sendFraction(SendProgress()), 0.0f);
}

class DroppedFiles : public FakeLinkTest {};

TEST_F(DroppedFiles, AreSentInTheOrderDroppedByteForByte) {
    test_support::TempDir dir;
    const std::string first = dir.path() + "/a.bin";
    const std::string second = dir.path() + "/b.txt";
    // The length is given because the text begins with a zero byte, at which a plain literal would
    // end. Binary mode keeps line ends from being translated.
    std::ofstream(first, std::ios::binary) << std::string("\0\x01\xff", 3);
    std::ofstream(second, std::ios::binary) << "boot\r\n";
    connectLink();
    MonitorState state(link);
    state.droppedPaths = {first, second};
    test_support::ConsoleCapture console;
    sendDroppedFiles(state);
    EXPECT_TRUE(state.droppedPaths.empty());
    // sent() waits for the writer to finish, so it comes before the look at the console for the
    // second file's line.
    EXPECT_EQ(sent(), std::string("\0\x01\xff", 3) + "boot\r\n");
    EXPECT_NE(console.out().find("useSerial:: Sent " + second + ": 6 bytes in "), std::string::npos) << console.out();
}

}  // namespace
