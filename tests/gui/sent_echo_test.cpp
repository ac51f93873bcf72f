// The echo of what is sent: its text, and which sends reach the history store as sent
// lines (handed to the link, "Show sent" on) while the received bytes stay as they came.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fake_link.h"
#include "gui/views/history_copy.h"
#include "gui/window/file_send.h"
#include "gui/window/send_line.h"
#include "gui/window/sent_echo.h"

namespace {

// Checks the echo at two levels: first the text built for a line or a file, then which sends put
// that text into the history store. The link tests commit through the same functions as the GUI's
// Enter and Send, hand the line over with writePendingLine, and compare the bytes on the fake link
// with the store's text. Each echo begins with this arrow, which tells it from received text.
const std::string kArrow = "\xe2\x86\x92 ";

struct TextCase {
    std::string sent;
    std::string echo;
};

TEST(SentEcho, TheEchoIsTheBytesAsTheViewShowsThemTheirEndOfLineEndingIt) {
    // Only the final end of line is dropped: "a\nb\r\n" loses its \r\n, while the inner \n becomes
    // a space. The NUL case gives its length, since a plain literal would end before the z.
    const TextCase cases[] = {
        {"AT+GMR\r\n", "AT+GMR"}, {"AT\n", "AT"},  {"AT\r", "AT"},        {"AT", "AT"},
        {"\n", ""},               {"", ""},       {"a\tb\n", "a\tb"},     {"a\nb\r\n", "a b"},
        {"\x01x", " x"},          {"\xff\n", "?"}, {std::string("\0z", 2), " z"},
        {"caf\xc3\xa9\r\n", "caf\xc3\xa9"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(sentLineText(c.sent), kArrow + c.echo) << c.echo;
}

TEST(SentEcho, AFileIsOneLineWithItsNameAndSize) {
    EXPECT_EQ(sentFileText("boot.bin", true, 1234567), kArrow + "file boot.bin (1,234,567 bytes)");
    EXPECT_EQ(sentFileText("one", true, 1), kArrow + "file one (1 byte)");
    // With the flag false the size is left out altogether, not shown as 0 bytes.
    EXPECT_EQ(sentFileText("gone.txt", false, 0), kArrow + "file gone.txt");
}

class SentEchoLink : public FakeLinkTest {
protected:
    SentEchoLink() { connectLink(); }
    void enter(const std::string& text) {
        std::snprintf(state.inputText, sizeof state.inputText, "%s", text.c_str());
        commitByEnter(state);
        writePendingLine(state);
    }
    // The store's lines, sent ones after their arrow.
    std::string storeText() {
        TextSelection none;
        return copiedText(state.historyStore, none, false);
    }

    MonitorState state{link};
    test_support::ConsoleCapture console;
};

TEST_F(SentEchoLink, EachSendHandedToTheLinkIsEchoedAfterWhatCameAndNoByteOfItIsReceived) {
    state.historyStore.appendReceived("prompt> ", std::chrono::system_clock::now());
    state.eolIndex = 3;
    enter("AT");
    state.sendAsHex = true;
    enter("41 42");
    state.sendAsHex = false;
    std::snprintf(state.inputText, sizeof state.inputText, "%s", "plain");
    commitBySend(state);
    writePendingLine(state);
    PastedLines paste;
    paste.sends = {"one\r\n", "two\r\n"};
    state.inputArmed = true;
    sendPastedLines(state, paste);
    // Send adds no end of line, so "plain" runs straight into the first pasted line here, yet the
    // store still gives each its own line.
    EXPECT_EQ(sent(), "AT\r\nAB\r\nplainone\r\ntwo\r\n");
    EXPECT_EQ(storeText(), "prompt> \n" + kArrow + "AT\n" + kArrow + "AB\n" + kArrow + "plain\n" + kArrow + "one\n" +
                               kArrow + "two\n")
        << "Copy marks each as sent";
    // The eight bytes of "prompt> " are all that counts; the five echoes do not move the offset.
    EXPECT_EQ(state.historyStore.endOffset(), 8u) << "the hex view and Save history read received bytes only";
}

TEST_F(SentEchoLink, ShowSentOffOrNoConnectionEchoesNothing) {
    // Showing sent lines is on by default, so the first toggle turns it off.
    toggleShowSent(state);
    EXPECT_FALSE(state.showSent);
    enter("quiet");
    EXPECT_EQ(sent(), "quiet");
    // Turned on again so that the missing connection is the only reason left for no echo.
    toggleShowSent(state);
    link.disconnect();
    enter("nowhere");
    EXPECT_TRUE(state.historyStore.empty());
}

TEST_F(SentEchoLink, AFileQueuedIsEchoedOnceAndOneThatCannotBeIsNot) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "sent_echo_test.bin";
    std::ofstream(file, std::ios::binary) << std::string(2048, 'x') + "\n";
    std::snprintf(state.sendFilePath, sizeof state.sendFilePath, "%s", file.u8string().c_str());
    sendTypedFile(state);
    // No file has this name, so the second send must add neither bytes nor an echo.
    std::snprintf(state.sendFilePath, sizeof state.sendFilePath, "%s", (file.u8string() + ".missing").c_str());
    sendTypedFile(state);
    EXPECT_EQ(sent().size(), 2049u);
    EXPECT_EQ(storeText(), kArrow + "file sent_echo_test.bin (2,049 bytes)\n");
    std::filesystem::remove(file);
}

}  // namespace
