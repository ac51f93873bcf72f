// A paste with line breaks into the send field, taken as typed lines: each complete line is
// one send, as Enter makes it, and what follows the last break stays in the field.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct PastedLines {
    std::vector<std::string> sends;  // each complete line, whole, with the end-of-line it is sent with
    std::string field;               // what the field holds afterwards, unsent
    // The text after the last break does not fit the field: the paste is refused whole.
    bool refused = false;
    size_t longLines = 0;  // sends longer than the field holds, sent whole all the same
};

// Whether text holds a line break: LF, CR LF or CR.
bool hasLineBreak(const char* text);

// The paste of text into a field that holds before and after around the selection the paste
// replaces, where the field takes room bytes. Lines end at LF, CR LF or CR; the first follows
// before, and what follows the last break goes before after. Each line keeps the characters
// that the field would take of it (pasteThatFits), and is sent whole, however long; when what
// goes back into the field does not fit, the paste is refused. endOfLine ends every send; when
// it is empty ("No Line Ending"), each line keeps the break it had.
PastedLines splitPaste(const std::string& before, const char* text, const std::string& after,
                       const std::string& endOfLine, size_t room);

// A send of splitPaste without its line break: where the break starts.
size_t lineBreakStart(const std::string& send);

// The console lines of a paste that is refused because the field would hold `bytes` of
// the room it takes, and of one sent whole with longLines lines longer than the field.
std::string pasteRefusedLine(size_t bytes, size_t room);
std::string pasteSentWholeLine(size_t longLines);
