// Evaluates a parsed enable expression over what the host knows of a
// document. Values are 64-bit integers; comparisons and logical operators
// give 0 or 1 and treat any non-zero value as true. "||" and "&&" stop at
// the first operand that decides them, and so does an "in" list at the
// first matching candidate: a division guarded by them is never evaluated.
// Overflow and division or modulo by zero are errors, never undefined
// behaviour.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "enable/enable_parser.h"

namespace qhost {

struct DocumentFacts;

struct EvaluationResult {
    int64_t value = 0;                 // meaningful when there is no error
    std::optional<std::string> error;  // what went wrong and at which column
};

EvaluationResult EvaluateEnableTree(const ExprNode& root, const DocumentFacts& facts);

// The first identifier in the tree (in reading order) that is neither a
// document variable nor an image-mode name, as a message; nothing when all
// are known.
std::optional<std::string> FindUnknownIdentifier(const ExprNode& root);

// The host's number for an image-mode name such as "RGB48Mode".
std::optional<int64_t> ImageModeNumber(std::string_view name);

bool IsDocumentVariable(std::string_view name);

}  // namespace qhost
