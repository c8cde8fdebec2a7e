// Who makes the program, as the list of installed programs (and the window's about row) shows it.
#pragma once

#include <string_view>

namespace brosk {

inline constexpr std::string_view maker_name = "Tarvel";
inline constexpr std::string_view author_name = "Tarvel";
inline constexpr std::string_view author_name_uk = "Тарвел";  // the same name as Ukrainian writes it
inline constexpr std::string_view contact_email = "brosk@tarvel.example";
inline constexpr std::string_view maker_web_address = "https://tarvel.example/brosk";

}  // namespace brosk
