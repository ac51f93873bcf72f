/*
 * Writes the store's received bytes to a new log file and reports the outcome in one console line.
 * The overload without a folder finds the documents folder and calls the other, which picks a free
 * name, opens the file, copies the bytes and closes it. Errors travel as errno values, 0 meaning
 * success, until failed turns them into text.
 */
#include "gui/window/history_save.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "serial/capture/append_file.h"
#include "serial/link/console_line.h"
#include "serial/capture/documents_folder.h"
#include "serial/capture/log_location.h"

namespace {

// 1 MiB at a time, so memory use stays bounded however long the history is.
constexpr history::ByteOffset kWritePiece = 1 << 20;

std::string reasonOf(int error) { return std::generic_category().message(error != 0 ? error : EIO); }

// The received bytes into file; 0, or the error that stopped it.
int writeReceived(const history::HistoryStore& store, std::FILE* file) {
    std::string piece;
    for (history::ByteOffset at = store.firstOffset(); at < store.endOffset(); at += kWritePiece) {
        piece.clear();
        // The end is clamped for the last piece: 2.5 MiB go out as 1, 1 and 0.5 MiB.
        store.readReceived(at, std::min(at + kWritePiece, store.endOffset()), piece);
        // Cleared first, so that a value found after a short write is not left over from earlier;
        // EIO stands in when none was set.
        errno = 0;
        if (std::fwrite(piece.data(), 1, piece.size(), file) != piece.size()) return errno != 0 ? errno : EIO;
    }
    errno = 0;
    // Buffered bytes may fail only when they are flushed, so success is not reported before this.
    return std::fflush(file) == 0 ? 0 : (errno != 0 ? errno : EIO);
}

bool failed(std::ostream& err, const std::filesystem::path& path, const std::string& reason) {
    consoleLine(err, "Saving the history to " + path.u8string() + " failed: " + reason);
    return false;
}

}  // namespace

std::filesystem::path freeSavePath(const std::filesystem::path& path) {
    std::error_code error;
    // exists returns false when the check itself fails, so such a path counts as free and the loop
    // below always has a way to end.
    if (!std::filesystem::exists(path, error)) return path;
    for (int number = 2;; ++number) {
        std::filesystem::path next = path;
        // The number goes before the extension: a.log becomes a-2.log, then a-3.log.
        next.replace_filename(path.stem().u8string() + "-" + std::to_string(number) + path.extension().u8string());
        if (!std::filesystem::exists(next, error)) return next;
    }
}

bool saveHistory(const history::HistoryStore& store, const std::filesystem::path& folder, const std::string& port,
                 serial::ArrivalTime now, std::ostream& out, std::ostream& err) {
    std::filesystem::path path;
    std::string reason;
    // On failure the message names the file that would have been written, since path may not have
    // been filled in.
    if (!serial::newLogPath(folder, port, now, path, reason)) return failed(err, folder / serial::logFileName(now, port), reason);
    // The file is opened for appending, so a name already taken would add the history to an
    // existing log.
    path = freeSavePath(path);
    int error = 0;
    std::FILE* file = serial::openForAppend(path, error);
    if (file == nullptr) return failed(err, path, reasonOf(error));
    error = writeReceived(store, file);
    // The file is closed even after a failed write, and a close error counts only when no earlier
    // one is recorded, so the first cause is the one reported.
    if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    if (error != 0) return failed(err, path, reasonOf(error));
    consoleLine(out, "Saved the history to " + path.u8string());
    return true;
}

bool saveHistory(const history::HistoryStore& store, const std::string& port, serial::ArrivalTime now,
                 std::ostream& out, std::ostream& err) {
    const std::filesystem::path documents = serial::documentsFolder();
    if (documents.empty()) return failed(err, serial::logFileName(now, port), "the system names no documents folder");
    return saveHistory(store, documents / serial::kLogFolderName, port, now, out, err);
}
