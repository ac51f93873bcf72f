/*
 * Sends files named by path and completes a path being typed. Dropped and typed files both go
 * through sendOneFile, which echoes a file only after the link has accepted it. Completion and
 * sending expand "~/" with the same function, so Tab looks in the folder that the send will read
 * from. Paths are held as UTF-8 strings and converted with u8path where the file system is used.
 */
#include "gui/window/file_send.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "gui/window/sent_echo.h"

namespace {

namespace fs = std::filesystem;

std::string homeFolder() {
    for (const char* name : {"HOME", "USERPROFILE"}) {
        const char* home = std::getenv(name);
        // A variable that is set but empty counts as missing, so the next name is tried.
        if (home != nullptr && home[0] != '\0') return home;
    }
    return std::string();
}

std::string commonStart(const std::string& a, const std::string& b) {
    size_t length = 0;
    while (length < a.size() && length < b.size() && a[length] == b[length]) ++length;
    return a.substr(0, length);
}

// The names in folder that begin with start; hidden ones only when start asks for them.
std::vector<std::string> namesStartingWith(const std::string& folder, const std::string& start, bool& onlyFolder) {
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be read sets error instead of throwing; the loop is then skipped and no
    // names come back.
    fs::directory_iterator entries(folder.empty() ? "." : fs::u8path(folder), error);
    onlyFolder = false;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().u8string();
        if (name.compare(0, start.size(), start) != 0 || (name[0] == '.' && start.empty())) continue;
        names.push_back(name);
        std::error_code kind;
        // Worked out again at each match: a second match makes it false, and the file system is
        // asked about the first match only.
        onlyFolder = names.size() == 1 && entries->is_directory(kind);
    }
    return names;
}

// The file queued for the link, echoed; false when it cannot be sent.
bool sendOneFile(MonitorState& state, const fs::path& path) {
    if (!state.monitorSerial.sendFile(path)) return false;
    echoSentFile(state, path, std::chrono::system_clock::now());
    return true;
}

}  // namespace

std::string expandedPath(const std::string& typed) {
    if (typed.compare(0, 2, "~/") != 0) return typed;
    const std::string home = homeFolder();
    // substr(1) drops the "~" but keeps the slash: "~/a" with the home /home/u becomes /home/u/a.
    return home.empty() ? typed : home + typed.substr(1);
}

std::string completePath(const std::string& typed) {
    const size_t cut = typed.find_last_of("/\\");
    // The separator stays with the folder, so "~/lo" splits into "~/" and "lo", and the parts can
    // be joined again unchanged.
    const std::string folder = cut == std::string::npos ? std::string() : typed.substr(0, cut + 1);
    const std::string start = cut == std::string::npos ? typed : typed.substr(cut + 1);
    bool onlyFolder = false;
    const std::vector<std::string> names = namesStartingWith(expandedPath(folder), start, onlyFolder);
    if (names.empty()) return typed;
    std::string shared = names.front();
    for (const std::string& name : names) shared = commonStart(shared, name);
    // The folder is put back as typed, not expanded. With log1 and log20 in the home folder,
    // "~/lo" becomes "~/log"; with the folder logs as the only match it becomes "~/logs/".
    return folder + shared + (names.size() == 1 && onlyFolder ? "/" : "");
}

void sendDroppedFiles(MonitorState& state) {
    std::vector<std::string> dropped;
    // The list is emptied before anything is sent, so a file the link refuses is not tried again
    // on the next frame.
    dropped.swap(state.droppedPaths);
    for (const std::string& path : dropped) sendOneFile(state, fs::u8path(path));
}

void sendTypedFile(MonitorState& state) {
    if (state.sendFilePath[0] == '\0') return;
    if (sendOneFile(state, fs::u8path(expandedPath(state.sendFilePath)))) state.sendFileFieldOpen = false;
}
