# The product's version, in one place: both programs, the Debian package and the Windows
# installer take it from here.
set(QUILLORA_VERSION 0.1.0)

# Writes quillora_version.h (QUILLORA_VERSION as a string) into the build tree and returns
# the folder that holds it.
function(quillora_version_header out_dir)
  set(dir ${CMAKE_BINARY_DIR}/generated)
  file(CONFIGURE OUTPUT ${dir}/quillora_version.h
       CONTENT "#pragma once\n#define QUILLORA_VERSION \"${QUILLORA_VERSION}\"\n")
  set(${out_dir} ${dir} PARENT_SCOPE)
endfunction()
