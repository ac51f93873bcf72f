// The console's output buffer: what a descriptor refuses is dropped, the stream stays
// good, and once the descriptor takes bytes again the next lines arrive whole.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <ostream>
#include <sstream>

#include "app/console_streams.h"
#include "temp_dir.h"

namespace {

std::string contentOf(const std::string& path) {
    std::stringstream content;
    content << std::ifstream(path).rdbuf();
    return content.str();
}

TEST(DroppingOutputBuffer, RefusedLinesAreDroppedAndLaterLinesArriveWhole) {
    test_support::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // /dev/full refuses every byte (no space left), as a full disk does.
    const int console = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(console, 0);
    DroppingOutputBuffer buffer(console);
    std::ostream stream(&buffer);

    errno = EIO;
    stream << "refused line" << std::endl;
    EXPECT_TRUE(stream.good());
    EXPECT_EQ(errno, EIO) << "a console line changed the errno of the call before it";

    // Room again: the same descriptor now leads to a file.
    const std::string path = dir.path() + "/console";
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(dup2(file, console), console);
    close(file);
    const std::string longLine(10000, 'x');  // more than the buffer holds
    stream << "line " << 2 << std::endl << longLine << std::endl;
    EXPECT_TRUE(stream.good());
    EXPECT_EQ(contentOf(path), "line 2\n" + longLine + "\n");

    close(console);
    stream << "after the descriptor closed" << std::endl;
    EXPECT_TRUE(stream.good());
}

}  // namespace
