// pe-resources: what Windows reads from a program's resources, as Explorer's Properties,
// Details show it: the version information's strings, one "Name=Value" line each in the
// first language the file lists, then a line "<manifest>" and the manifest as stored.
//     pe-resources serial-monitor.exe
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "wide_text.h"

namespace {

using test_text::utf8;

constexpr const wchar_t* kNames[] = {L"ProductName",    L"ProductVersion", L"FileVersion",
                                     L"FileDescription", L"CompanyName",   L"LegalCopyright"};

// Prints nothing when the file has no version information. The pointers VerQueryValueW returns
// lead into block, so block must outlive the last print.
void printVersionStrings(const wchar_t* file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    std::vector<BYTE> block(size);
    if (size == 0 || !GetFileVersionInfoW(file, 0, size, block.data())) return;
    struct Translation {
        WORD language;
        WORD codePage;
    }* translations = nullptr;
    UINT length = 0;
    // For this query length is in bytes, so the check ensures one whole pair is there before it is
    // read.
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                        &length) ||
        length < sizeof(Translation)) {
        return;
    }
    wchar_t prefix[64];
    // The string table is named by both numbers as four hex digits each: language 0x0409 with code
    // page 0x04b0 gives \StringFileInfo\040904b0\.
    swprintf(prefix, 64, L"\\StringFileInfo\\%04x%04x\\", translations->language, translations->codePage);
    for (const wchar_t* name : kNames) {
        wchar_t* value = nullptr;
        // For strings length counts characters. A name the table lacks, or one with no value, gets
        // no line.
        if (VerQueryValueW(block.data(), (std::wstring(prefix) + name).c_str(), reinterpret_cast<void**>(&value),
                           &length) &&
            length > 0) {
            std::printf("%s=%s\n", utf8(name).c_str(), utf8(value).c_str());
        }
    }
}

// Maps the file as data, so none of its code runs. The resource's bytes belong to the mapping and
// must be written before FreeLibrary.
void printManifest(const wchar_t* file) {
    HMODULE module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) return;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes != nullptr) std::fwrite(bytes, 1, SizeofResource(module, found), stdout);
    FreeLibrary(module);
}

}  // namespace

int main() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count != 2) return 2;
    // Text mode would write each \n as \r\n and so change the manifest's bytes.
    _setmode(_fileno(stdout), _O_BINARY);
    printVersionStrings(arguments[1]);
    std::printf("<manifest>\n");
    printManifest(arguments[1]);
    LocalFree(arguments);
    return 0;
}
