// Action files: a recorded scripting descriptor as text, one item a line.
//
//   # comment lines and blank lines are ignored
//   brgH  float    1.3      # a comment may follow the value
//   Zoom  integer  2
//   ignS  boolean  true
//
// A key is four printable characters (or 0x and eight hex digits); the
// type is float, integer or boolean (doub, long and bool are accepted as
// well); floats are written in the shortest form that reads back as the
// same 64-bit value, and read in decimal or hexadecimal notation. The
// items keep the file's order. Every problem is reported with its line.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "scripting/descriptor.h"

namespace qhost {

// "action file 'x.qaction', line 3: 'abc' is not a number". line() is 0
// for a problem with the file as a whole.
class ActionFileError : public std::runtime_error {
public:
    ActionFileError(int line, const std::string& message) : std::runtime_error(message), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

struct ActionItem {
    DescriptorItem item;
    int line = 0;  // where the item was written
};

struct Action {
    std::vector<ActionItem> items;

    Descriptor descriptor() const;
};

// Parses an action file's text; `name` starts every message.
Action ParseAction(const std::string& text, const std::string& name = "action file");
// Reads and parses the file.
Action ReadActionFile(const std::string& path);

// One item's line: key, type and value in columns, then "# about" when
// `about` is not empty.
std::string FormatActionLine(const DescriptorItem& item, const std::string& about = {});
// The text of an action file holding the descriptor. `describe` may give a
// short description of a key, written as a comment after its value.
std::string FormatAction(const Descriptor& descriptor,
                         const std::function<std::string(uint32_t)>& describe = {});
// Writes the action file beside the target and renames it over the target
// once complete. Throws std::runtime_error with a one-line message.
void WriteActionFileAtomically(const std::string& path, const Descriptor& descriptor,
                               const std::function<std::string(uint32_t)>& describe = {});

}  // namespace qhost
