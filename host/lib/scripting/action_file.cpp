/*
 * Reads, parses and writes action files, the text form of a descriptor. ReadActionFile bounds the
 * file's size and hands its text to ParseAction. ParseAction splits the text into lines and each
 * line into blank-separated fields, converts key, type and value with the descriptor_text
 * functions, and stops at the first problem with an ActionFileError that names the line.
 * FormatAction builds the text back from a Descriptor, and WriteActionFileAtomically writes that
 * text to a temporary file beside the target before committing it over the path.
 */
#include "scripting/action_file.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "scripting/descriptor_text.h"
#include "imagefile/image_error.h"
#include "imagefile/image_temp_file.h"

namespace qhost {

namespace {

// Far larger than any action; refuses to read a large unrelated file.
constexpr std::streamoff kMaxActionFileBytes = 1 << 20;

bool Blank(char c) { return c == ' ' || c == '\t'; }

// The line's fields up to a field starting with '#'.
std::vector<std::string> Fields(const std::string& line) {
    // Fields are split on spaces and tabs only, and a '#' ends the line only when it starts a
    // field: "Zoom  integer 2  # x" gives three fields, while "a#b" stays one.
    std::vector<std::string> fields;
    size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && Blank(line[pos])) ++pos;
        if (pos == line.size() || line[pos] == '#') break;
        const size_t start = pos;
        while (pos < line.size() && !Blank(line[pos])) ++pos;
        fields.push_back(line.substr(start, pos - start));
    }
    return fields;
}

// A field as it appears in a message, on one line.
std::string Shown(const std::string& field) {
    std::string s;
    for (char c : field) {
        // Control bytes and DEL are written as \xNN so that a message stays on one line; a
        // vertical tab shows as \x0B.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            s += buf;
        } else {
            s += c;
        }
    }
    return "'" + s + "'";
}

}  // namespace

Descriptor Action::descriptor() const {
    Descriptor d;
    for (const ActionItem& i : items) d.items.push_back(i.item);
    return d;
}

Action ParseAction(const std::string& text, const std::string& name) {
    Action action;
    std::map<uint32_t, int> firstLine;
    size_t start = 0;
    // A byte-order mark left by an editor is not part of the first line.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
    // Looping while start <= size still reads a last line that has no newline; after a final
    // newline it reads one more, empty line, which has no fields and is skipped.
    for (int lineNumber = 1; start <= text.size(); ++lineNumber) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // A carriage return before the newline is dropped, so files with CRLF line ends parse the
        // same.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto fail = [&](const std::string& reason) {
            throw ActionFileError(lineNumber, name + ", line " + std::to_string(lineNumber) + ": " + reason);
        };
        if (line.find('\0') != std::string::npos) fail("holds a NUL byte; this is not an action file");

        const std::vector<std::string> fields = Fields(line);
        if (fields.empty()) continue;
        if (fields.size() != 3)
            fail("expected KEY TYPE VALUE, found " + std::to_string(fields.size()) + " field" +
                 (fields.size() == 1 ? "" : "s"));
        const std::optional<uint32_t> key = KeyFromText(fields[0]);
        if (!key) fail(Shown(fields[0]) + " is not a key (four characters, or 0x and eight hex digits)");
        const std::optional<DescriptorItem::Type> type = TypeFromName(fields[1]);
        if (!type) fail(Shown(fields[1]) + " is not a type (float, integer or boolean)");
        DescriptorItem item;
        const std::string why = ParseItemValue(*key, *type, fields[2], item);
        if (!why.empty()) fail("the value " + Shown(fields[2]) + " of " + fields[0] + " " + why);
        // Duplicates are found by the key's number, so "brgH" and "0x62726748" on different lines
        // clash, and the message names the line where the key first appeared.
        const auto seen = firstLine.find(*key);
        if (seen != firstLine.end())
            fail("key " + fields[0] + " appears again (first on line " + std::to_string(seen->second) + ")");
        firstLine[*key] = lineNumber;
        action.items.push_back(ActionItem{item, lineNumber});
    }
    return action;
}

Action ReadActionFile(const std::string& path) {
    const std::string name = "action file " + QuotedPath(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ActionFileError(0, "cannot open " + name);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size > kMaxActionFileBytes) throw ActionFileError(0, name + " is too large to be an action file");
    in.seekg(0, std::ios::beg);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw ActionFileError(0, "cannot read " + name);
    return ParseAction(text.str(), name);
}

std::string FormatActionLine(const DescriptorItem& item, const std::string& about) {
    std::string line = KeyText(item.key);
    // Each resize pads to the next column (the type at 6, the value at 15, the comment at 38) but
    // keeps at least one space. A ten-character hex key therefore puts the type at 11 instead of
    // running into it.
    line.resize(std::max<size_t>(line.size() + 1, 6), ' ');
    line += TypeName(item.type);
    line.resize(std::max<size_t>(line.size() + 1, 15), ' ');
    line += ValueText(item);
    if (!about.empty()) {
        line.resize(std::max<size_t>(line.size() + 1, 38), ' ');
        line += "# " + about;
    }
    return line;
}

std::string FormatAction(const Descriptor& descriptor,
                         const std::function<std::string(uint32_t)>& describe) {
    std::string text = "# Quillantrix action: one item a line, KEY TYPE VALUE\n";
    for (const DescriptorItem& item : descriptor.items)
        text += FormatActionLine(item, describe ? describe(item.key) : std::string()) + "\n";
    return text;
}

void WriteActionFileAtomically(const std::string& path, const Descriptor& descriptor,
                               const std::function<std::string(uint32_t)>& describe) {
    const std::string text = FormatAction(descriptor, describe);
    // The text is complete before the temporary file is made, and CommitTo runs only after the
    // stream reports a good flush, so a failed write never renames anything over the file at path.
    TemporaryFile temporary = TemporaryFile::CreateBeside(path);
    {
        std::ofstream out(temporary.path(), std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) throw ImageFileError::Problem(path, "cannot write the action file");
    }
    temporary.CommitTo(path);
}

}  // namespace qhost
