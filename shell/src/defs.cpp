#include "defs.hpp"

#include "com_abi.hpp"
#include "guid_text.hpp"

namespace brosk::shell {

static_assert(
    [] {
      for (const ShellCommandEntry& row : command_table)
        if (!parse_guid(row.canonical_name)) return false;
      return true;
    }(),
    "every canonical name is a GUID in registry text form");
// The class is kept in its registry text form; the value compared is the parsed one.
static_assert(parse_guid(com::extension_clsid_text) == com::CLSID_BroskExtension);

}  // namespace brosk::shell
