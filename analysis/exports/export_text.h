// Text pieces the three exports share: the title as a reader sees it,
// text made valid UTF-8, the quoting of each file kind.
#pragma once

#include <string>
#include <string_view>

#include "analysis/case_data.h"

namespace floodeval::analysis {

// The 80 title characters with the trailing blanks removed.
std::string_view title_text(const CaseData& c);

// `bytes` as valid UTF-8: well-formed sequences pass, every other byte
// becomes U+FFFD, and so does every control character but tab and line
// feed (a carriage return included), which none of the three formats can
// carry as it stands.
std::string as_utf8(std::string_view bytes);

// A JSON string, quotes included, of text that is valid UTF-8.
void append_json_string(std::string& out, std::string_view utf8);

// Text for HTML element content and attribute values.
void append_html_escaped(std::string& out, std::string_view utf8);

// A real as the exports write it: the shortest decimal that reads back to
// the same single. `none` stands for a value without a decimal form.
void append_real(std::string& out, float v, std::string_view none);

void append_integer(std::string& out, long long v);

}  // namespace floodeval::analysis
