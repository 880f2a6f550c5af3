# Writes the page's template, styles and script into a C++ source as byte arrays, so that vorax
# carries its page and reads no file at run time.
#   cmake -DOUT=page_assets.cpp -DHTML=report.html -DCSS=report.css -DJS=report.js -P embed.cmake
set(body "")
foreach(asset HTML CSS JS)
  file(READ "${${asset}}" hex HEX)
  string(LENGTH "${hex}" digits)
  if(digits EQUAL 0)
    message(FATAL_ERROR "${${asset}} is empty")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(REPEAT "0x[0-9a-f][0-9a-f]," 16 row)
  string(REGEX REPLACE "(${row})" "\\1\n" hex "${hex}")
  get_filename_component(name "${${asset}}" NAME)
  string(APPEND body "// ${name}\nconst unsigned char k${asset}[] = {\n${hex}};\n\n")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated at build time from cli/report/page/ by embed.cmake; edit those files instead.
#include \"report/page_assets.hpp\"

namespace vorax::cli {
namespace {

${body}std::string_view view(const unsigned char* bytes, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}

}  // namespace

std::string_view pageTemplate() { return view(kHTML, sizeof kHTML); }
std::string_view pageStyle() { return view(kCSS, sizeof kCSS); }
std::string_view pageScript() { return view(kJS, sizeof kJS); }

}  // namespace vorax::cli
")
# Rewritten only when it changed, so that an unchanged page compiles nothing again.
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
