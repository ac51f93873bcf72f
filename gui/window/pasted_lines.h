// A paste with line breaks into the send field, taken as typed lines: each complete line is
// one send, as Enter makes it, and what follows the last break stays in the field.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct PastedLines {
    std::vector<std::string> sends;  // each complete line with the end-of-line it is sent with
    std::string field;               // what the field holds afterwards, unsent
};

// Whether text holds a line break: LF, CR LF or CR.
bool hasLineBreak(const char* text);

// The paste of text into a field that holds before and after around the selection the paste
// replaces, where the field takes room bytes. Lines end at LF, CR LF or CR; the first follows
// before, and what follows the last break goes before after. Each line is cut by pasteThatFits
// to what the field would hold of it. endOfLine ends every send; when it is empty ("No Line
// Ending"), each line keeps the break it had.
PastedLines splitPaste(const std::string& before, const char* text, const std::string& after,
                       const std::string& endOfLine, size_t room);
