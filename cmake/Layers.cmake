# The layers of the tree, enforced by the compiler. Every include is spelled
# from the top of the tree ("archive/UnZIP.h"), but no library sees the top of
# the tree: each layer's headers are reached through a folder of its own in
# the build tree that holds only a link to the layer's sources. A library gets
# its own layer's folder and, through what it links, those of the layers below
# it, so an include that reaches up does not compile.
#
#   platform/          the operating-system seam          sees nothing of ours
#   archive/zip/       the ZIP reader                     platform
#   archive/decoders/  CRC, decryption, the decoders      platform
#   archive/           the extraction component           platform, zip, decoders
#   vcl/               the window library                 platform
#   setup/             the wizard                         vcl, archive, platform
#   mxunzip/           the command line                   archive, platform
#
# Programs, tests, tools, benchmarks and fuzz targets see the whole tree
# (mx_whole_tree).
function(mx_layer target layer)
  string(REPLACE "/" "_" tag ${layer})
  set(root ${CMAKE_BINARY_DIR}/layers/${tag})
  set(link ${root}/${layer})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${link})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${layer} ${link} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

add_library(mx_whole_tree INTERFACE)
target_include_directories(mx_whole_tree INTERFACE ${CMAKE_SOURCE_DIR})

# What a fuzz target (and its replay) links: the decoders' targets run the
# decoder layer alone, with no component code; the others drive the component.
function(mx_fuzz_target_link target name)
  if(name MATCHES "^(inflate|explode|unshrink|expand|stream)_fuzz$")
    target_link_libraries(${target} PRIVATE mx_decoders mx_platform_api)
  else()
    target_link_libraries(${target} PRIVATE mx_archive mx_platform_api)
  endif()
endfunction()
