# Writes a C++ source holding the files of one folder as byte arrays, for
# the shell's asset scheme. Run as a script:
#   cmake -DSOURCE_DIR=… -DOUTPUT=….cpp -DFUNCTION=demo_page_assets -P embed_files.cmake
# Paths are the files' paths below SOURCE_DIR with a leading "/"; the media
# type follows the extension.
foreach(var SOURCE_DIR OUTPUT FUNCTION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_files.cmake needs -D${var}=…")
  endif()
endforeach()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
list(SORT files)

set(mime_html "text/html")
set(mime_js "text/javascript")
set(mime_css "text/css")
set(mime_svg "image/svg+xml")
set(mime_png "image/png")
set(mime_json "application/json")

set(arrays "")
set(entries "")
set(index 0)
foreach(rel ${files})
  file(READ "${SOURCE_DIR}/${rel}" hex HEX)
  file(SIZE "${SOURCE_DIR}/${rel}" size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
  get_filename_component(ext "${rel}" LAST_EXT)
  string(TOLOWER "${ext}" ext)
  string(SUBSTRING "${ext}" 1 -1 ext)
  set(mime "application/octet-stream")
  if(DEFINED mime_${ext})
    set(mime "${mime_${ext}}")
  endif()
  # A trailing zero keeps an empty file's array legal; the size excludes it.
  string(APPEND arrays "const unsigned char k${index}[] = {\n    ${bytes}0x00};\n")
  string(APPEND entries "    {\"/${rel}\", \"${mime}\", k${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
if(index EQUAL 0)
  message(FATAL_ERROR "embed_files.cmake: ${SOURCE_DIR} holds no files")
endif()

file(WRITE "${OUTPUT}.tmp" "// Generated at build time by desktop/app/embed_files.cmake; not committed.
#include \"app/embedded_assets.hpp\"

namespace pb::app {
namespace {

${arrays}
const shell::gtk::EmbeddedAsset kAssets[] = {
${entries}};

}  // namespace

shell::gtk::AssetList ${FUNCTION}() {
    return kAssets;
}

}  // namespace pb::app
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
