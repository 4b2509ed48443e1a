// The enable-expression language on any text and document: parsing and
// evaluating never throw and always answer either a result or a message,
// and the same text and document always give the same answer.
#include <string>
#include <string_view>

#include "enable/enable_expression.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Eight bytes of document facts, then the expression's text.
    FuzzInput in(data, size);
    qhost::DocumentFacts facts;
    facts.imageMode = int(int8_t(in.u8()));
    const uint8_t depth = in.u8();
    facts.depth = depth < 0xF0 ? (depth % 3 == 0 ? 8 : depth % 3 == 1 ? 16 : 32) : int(depth);
    facts.width = int64_t(int16_t(in.u16())) * 37;
    facts.height = int64_t(int16_t(in.u16())) * 41;
    facts.channels = int(int8_t(in.u8()));
    const uint8_t flags = in.u8();
    facts.hasSelection = flags & 1;
    facts.hasTransparency = flags & 2;
    const size_t used = size < 8 ? size : 8;
    const std::string_view text(reinterpret_cast<const char*>(data) + used, size - used);

    const qhost::ParsedEnableExpression parsed = qhost::EnableExpression::Parse(text);
    if (!parsed) {
        FUZZ_CHECK(!parsed.error.empty());
        FUZZ_CHECK(!qhost::EnableExpression::Parse(text));
        return 0;
    }
    FUZZ_CHECK(parsed.expression->Text() == text);
    const qhost::EnableDecision first = parsed.expression->Evaluate(facts);
    const qhost::EnableDecision second = parsed.expression->Evaluate(facts);
    FUZZ_CHECK(bool(first) || !first.error.empty());
    FUZZ_CHECK(bool(first) == bool(second));
    FUZZ_CHECK(!first || *first.available == *second.available);
    FUZZ_CHECK(first.error == second.error);
    qhost::ImageModeName(facts.imageMode, facts.depth);
    return 0;
}
