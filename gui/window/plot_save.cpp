/*
 * Saves the plot's samples in a new CSV file and reports the outcome in one console line. The
 * overload without a folder finds the log folder and hands over to the other, which picks the
 * name, builds the text and writes it. Each failure leaves through failed(), whose false is the
 * result.
 */
#include "gui/window/plot_save.h"

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <system_error>

#include "gui/window/history_save.h"
#include "plot/plot_csv.h"
#include "serial/capture/append_file.h"
#include "serial/link/console_line.h"
#include "serial/capture/documents_folder.h"
#include "serial/capture/log_location.h"

namespace {

// An error of 0 would read as success, so EIO stands in for it.
std::string reasonOf(int error) { return std::generic_category().message(error != 0 ? error : EIO); }

bool failed(std::ostream& err, const std::filesystem::path& path, const std::string& reason) {
    consoleLine(err, "Saving the plot data to " + path.u8string() + " failed: " + reason);
    return false;
}

std::filesystem::path csvPath(std::filesystem::path path) { return path.replace_extension(".csv"); }

// text into file and closed; 0, or the error that stopped it.
int writeAndClose(const std::string& text, std::FILE* file) {
    // Cleared because a failing call need not set errno, and an older value would be reported as
    // the reason.
    errno = 0;
    int error = std::fwrite(text.data(), 1, text.size(), file) == text.size() ? 0 : (errno != 0 ? errno : EIO);
    errno = 0;
    // Closing flushes the buffer, so a full disk may show only here. The file is closed even after
    // a failed write, and the first error is the one kept.
    if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    return error;
}

}  // namespace

bool savePlotData(const plot::PlotData& data, const std::filesystem::path& folder, const std::string& port,
                  serial::ArrivalTime now, std::ostream& out, std::ostream& err) {
    std::filesystem::path path;
    std::string reason;
    if (!serial::newLogPath(folder, port, now, path, reason)) {
        return failed(err, csvPath(folder / serial::logFileName(now, port)), reason);
    }
    // The ending is changed first, so freeSavePath judges the name the file will really have.
    path = freeSavePath(csvPath(path));
    std::ostringstream csv;
    const uint64_t rows = plot::writePlotCsv(data, csv);
    int error = 0;
    std::FILE* file = serial::openForAppend(path, error);
    if (file == nullptr) return failed(err, path, reasonOf(error));
    error = writeAndClose(csv.str(), file);
    if (error != 0) return failed(err, path, reasonOf(error));
    consoleLine(out, "Saved the plot data to " + path.u8string() + " (" + std::to_string(rows) + " samples)");
    return true;
}

bool savePlotData(const plot::PlotData& data, const std::string& port, serial::ArrivalTime now, std::ostream& out,
                  std::ostream& err) {
    const std::filesystem::path documents = serial::documentsFolder();
    // Only for the failure line, where there is no folder to name.
    const std::filesystem::path name = csvPath(serial::logFileName(now, port));
    if (documents.empty()) return failed(err, name, "the system names no documents folder");
    return savePlotData(data, documents / serial::kLogFolderName, port, now, out, err);
}
