#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tomelet {

// A named character reference of HTML ("&ldquo;", "&NotEqualTilde;"): its name, without the "&" and
// the ";", and the one or two characters it stands for (`second` is 0 when it stands for one).
struct HtmlEntity {
    std::string_view name;
    char32_t first;
    char32_t second;
};

// The length of the longest name ("CounterClockwiseContourIntegral").
inline constexpr std::size_t kLongestHtmlEntityName = 31;

// Every named reference of HTML that is written with its semicolon (2125 names), sorted by name in
// byte order. The table lives in html_entities.cpp, made by tools/make_html_entities.py.
std::span<const HtmlEntity> htmlEntities();

// The entity of that name (letter case counts: "Aacute" and "aacute" are two), or nullptr.
const HtmlEntity* findHtmlEntity(std::string_view name);

}  // namespace tomelet
