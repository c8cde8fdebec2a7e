#include "platform/code_page.hpp"

#include <cerrno>
#include <iconv.h>

#include <memory>

namespace brosk {

const char* oem_code_page_for_language(std::string_view code) {
  if (code == "uk") return "CP866";
  if (code == "pl") return "CP852";
  if (code == "de" || code == "fr" || code == "it" || code == "es") return "CP850";
  return "CP437";
}

std::optional<std::string> decode_code_page(std::string_view bytes, const char* code_page) {
  if (bytes.empty()) return std::nullopt;
  iconv_t cd = ::iconv_open("UTF-8", code_page);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  const std::unique_ptr<void, int (*)(iconv_t)> closer(cd, ::iconv_close);

  // A single-byte code page yields at most 4 UTF-8 bytes per input byte; the loop grows the output anyway.
  std::string out(bytes.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  std::size_t used = 0;
  while (in_left > 0) {
    char* dst = out.data() + used;
    std::size_t out_left = out.size() - used;
    const std::size_t rc = ::iconv(cd, &in, &in_left, &dst, &out_left);
    used = out.size() - out_left;
    if (rc != static_cast<std::size_t>(-1)) break;
    if (errno != E2BIG) return std::nullopt;
    out.resize(out.size() * 2);
  }
  out.resize(used);
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace brosk
