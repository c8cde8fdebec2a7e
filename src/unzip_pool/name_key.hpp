// Keys under which output names clash: the text lower-cased by Unicode rules, since the file system the
// output lands on may fold case.
#pragma once

#include <string>
#include <string_view>

namespace brosk {

// text with every character lower-cased (Unicode simple case mapping); bytes that are not well-formed
// UTF-8 are kept as they are. Safe for concurrent use.
std::string lower_case_key(std::string_view text);

}  // namespace brosk
