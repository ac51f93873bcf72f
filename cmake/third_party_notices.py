"""Writes THIRD-PARTY-NOTICES.txt of the Windows program, with CR LF line ends: the licences of
what serial-monitor.exe links statically, taken from the source trees it is built from and from
the copyright files of Debian's cross toolchain.

    third_party_notices.py OUTPUT IMGUI-TREE GLFW-TREE RE2-TREE MINGW-INCLUDE MINGW-COPYRIGHT \
        GCC-VERSION GCC-COPYRIGHT GPL-3

Only the standard library is used, so any Python 3 will do.
"""

import os
import re
import sys

RULE = "=" * 78


def read_lines(path):
    with open(path, encoding="utf-8") as text:
        return text.read().splitlines()


def define(path, name):
    """The value of a #define in a header, without its quotes."""
    with open(path, encoding="utf-8") as header:
        match = re.search(rf"^#define\s+{name}\s+\"?([^\"\s]+)", header.read(), re.MULTILINE)
    if not match:
        sys.exit(f"third_party_notices.py: no {name} in {path}")
    return match.group(1)


def between(lines, first, last, path):
    """The lines from the one that starts with first to the one that ends with last."""
    start = next((i for i, line in enumerate(lines) if line.startswith(first)), None)
    end = next((i for i, line in enumerate(lines) if start is not None and i >= start and line.endswith(last)), None)
    if start is None or end is None:
        sys.exit(f"third_party_notices.py: no text from {first!r} to {last!r} in {path}")
    return lines[start:end + 1]


def section(title, introduction, *texts):
    lines = ["", RULE, title, RULE, "", *introduction.splitlines()]
    for text in texts:
        lines += ["", *text]
    return lines


def main():
    output, imgui, glfw, re2, mingw_include, mingw_copyright, gcc_version, gcc_copyright, gpl3 = sys.argv[1:]
    imgui_version = define(os.path.join(imgui, "imgui.h"), "IMGUI_VERSION")
    glfw_header = os.path.join(glfw, "include", "GLFW", "glfw3.h")
    glfw_version = ".".join(define(glfw_header, f"GLFW_VERSION_{part}") for part in ("MAJOR", "MINOR", "REVISION"))
    # RE2 is versioned by its release date, which the source package's tree is named after.
    release = re.match(r"re2-(\d{4})(\d{2})(\d{2})", os.path.basename(os.path.normpath(re2)))
    if not release:
        sys.exit(f"third_party_notices.py: {re2} is not named after an RE2 release")
    re2_version = "-".join(release.groups())
    # The licence is written as a comment.
    re2_licence = [re.sub(r"^// ?", "", line) for line in read_lines(os.path.join(re2, "LICENSE"))]
    mingw_header = os.path.join(mingw_include, "_mingw_mac.h")
    mingw_version = ".".join(define(mingw_header, f"__MINGW64_VERSION_{part}") for part in ("MAJOR", "MINOR"))
    truetype = os.path.join(imgui, "imstb_truetype.h")
    stb_licence = between(read_lines(truetype), "This software is available under 2 licenses",
                          "WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.", truetype)
    exception = between(read_lines(gcc_copyright), "GCC RUNTIME LIBRARY EXCEPTION",
                        "requirements of the license of GCC.", gcc_copyright)

    lines = ["Third-party notices for serial-monitor.exe",
             "",
             "serial-monitor.exe contains code of the projects below, linked into it. Each",
             "is under its own licence, given here in full."]
    lines += section(f"Dear ImGui {imgui_version}",
                     "https://github.com/ocornut/imgui",
                     read_lines(os.path.join(imgui, "LICENSE.txt")))
    lines += section("stb_rect_pack, stb_textedit and stb_truetype, as parts of Dear ImGui",
                     "By Sean Barrett and contributors, https://github.com/nothings/stb",
                     stb_licence)
    lines += section(f"GLFW {glfw_version}",
                     "https://www.glfw.org",
                     read_lines(os.path.join(glfw, "LICENSE.md")))
    lines += section(f"RE2 {re2_version}",
                     "https://github.com/google/re2",
                     re2_licence)
    lines += section(f"The MinGW-w64 runtime {mingw_version}: its C runtime library and winpthreads",
                     "https://www.mingw-w64.org\n"
                     "Its copyright and licences as Debian's mingw-w64 packages state them:",
                     read_lines(mingw_copyright))
    lines += section(f"The GCC {gcc_version} runtime libraries: libstdc++ and libgcc",
                     "https://gcc.gnu.org\n"
                     "Copyright (C) Free Software Foundation, Inc.\n"
                     "They are under the GNU General Public License, version 3, with the GCC\n"
                     "Runtime Library Exception, version 3.1, which lets a program compiled with\n"
                     "GCC carry them under the program's own licence. The exception, then the\n"
                     "licence:",
                     exception, read_lines(gpl3))
    with open(output, "w", encoding="utf-8", newline="\r\n") as notices:
        notices.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
