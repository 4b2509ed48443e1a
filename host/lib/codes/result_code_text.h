// The meaning of a host result code, for messages.
#pragma once

#include <cstdint>
#include <string>

namespace qhost {

std::string ResultCodeMeaning(int32_t code);
std::string SelectorName(int16_t selector);

}  // namespace qhost
