// The HTML page's own files (cli/report/page/: report.html, report.css, report.js), built into
// vorax: the page is written from these, with no file read at run time.
#pragma once

#include <string_view>

namespace vorax::cli {

// The page around its data: the placeholders @TITLE@, @STYLE@, @DATA@ and @SCRIPT@, each once.
std::string_view pageTemplate();
std::string_view pageStyle();
std::string_view pageScript();

}  // namespace vorax::cli
