# One INTERFACE target carries the warning flags, Qt's strictness defines and the sanitizers.
add_library(tockel_options INTERFACE)
target_compile_options(tockel_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_compile_definitions(tockel_options INTERFACE
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_USE_QSTRINGBUILDER
  QT_NO_KEYWORDS)

if(TOCKEL_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_compile_options(tockel_options INTERFACE ${_san})
  target_link_options(tockel_options INTERFACE ${_san})
endif()

# Collects the sources of one folder, so that adding a file needs no edit of the build.
function(tockel_sources out dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  set(${out} ${_src} PARENT_SCOPE)
endfunction()
