// The rows of the five table languages, one constant array per language (table_<code>.cpp). Internal to
// the locales folder; everything else reaches them through translation_table().
#pragma once

#include <cstddef>
#include <span>

#include "locales/translation_tables.hpp"

namespace brosk {

// Every table has this many rows, the same English keys in the same order.
inline constexpr std::size_t translation_row_count = 257;
using TableRows = std::span<const TranslationRow, translation_row_count>;

extern const TableRows table_de;
extern const TableRows table_fr;
extern const TableRows table_it;
extern const TableRows table_es;
extern const TableRows table_pl;

}  // namespace brosk
