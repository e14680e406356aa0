# Helpers shared by every CMakeLists of the tree.

# pw_glob_sources(<var> <dir>): the .cpp files of one folder (not recursive).
function(pw_glob_sources var dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(${var} ${_src} PARENT_SCOPE)
endfunction()

# pw_wrap_forms(<target> <PUBLIC|PRIVATE> <form.ui>...): each form's ui_<name>.h,
# made by uic into a folder of the target's own as an output the build knows.
# (AUTOUIC writes these headers unseen by Ninja, so an object that includes a
# regenerated one was rebuilt only by the next build: stale layouts, crashes
# and missing vtables after a rebase.)
function(pw_wrap_forms target scope)
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_forms)
  file(MAKE_DIRECTORY ${_dir})
  # Copies AUTOUIC left in a build folder would be found first (the autogen
  # include folder leads the search path) and never updated again.
  file(GLOB _stale ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/include/ui_*.h)
  if(_stale)
    file(REMOVE ${_stale})
  endif()
  set(_headers)
  foreach(_form ${ARGN})
    get_filename_component(_name ${_form} NAME_WE)
    set(_header ${_dir}/ui_${_name}.h)
    add_custom_command(OUTPUT ${_header}
      COMMAND Qt6::uic -o ${_header} ${_form}
      DEPENDS ${_form} Qt6::uic
      COMMENT "Generating ui_${_name}.h for ${target}")
    list(APPEND _headers ${_header})
  endforeach()
  set_source_files_properties(${_headers} PROPERTIES SKIP_AUTOGEN ON)
  target_sources(${target} PRIVATE ${_headers})
  target_include_directories(${target} ${scope} ${_dir})
endfunction()

# pw_add_plugin(<name> SOURCES ... LIBS ... [RESOURCES dir] [MANIFEST file] [OUTPUT_DIR dir])
# Builds <name>.gxds: a folder with manifest.plist, the shared object and Resources/.
function(pw_add_plugin name)
  cmake_parse_arguments(P "" "RESOURCES;MANIFEST;OUTPUT_DIR" "SOURCES;LIBS" ${ARGN})
  if(NOT P_OUTPUT_DIR)
    set(P_OUTPUT_DIR ${PW_PLUGIN_DIR})
  endif()
  set(_bundle ${P_OUTPUT_DIR}/${name}.gxds)
  add_library(${name} MODULE ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  set_target_properties(${name} PROPERTIES
    PREFIX "" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${_bundle}
    CXX_VISIBILITY_PRESET hidden)
  if(P_MANIFEST)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy ${P_MANIFEST} ${_bundle}/manifest.plist)
  endif()
  if(P_RESOURCES)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${P_RESOURCES} ${_bundle}/Resources)
  endif()
endfunction()

# pw_add_test(<name> SOURCES ... LIBS ... [GUI]): one GoogleTest executable run by CTest.
# GUI tests get a QGuiApplication/QApplication on the offscreen platform.
function(pw_add_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  if(T_GUI)
    target_link_libraries(${name} PRIVATE pw_test_main_gui ${T_LIBS})
  else()
    target_link_libraries(${name} PRIVATE pw_test_main ${T_LIBS})
  endif()
  # The test mains set QT_QPA_PLATFORM=offscreen; the output tree is compiled in.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# pw_export_headers(<target> <name> <dir>): makes the headers of <dir> visible to
# <target>'s users as "<name>/Header.h", and nothing else of the source tree.
# The include root is a folder of the build tree holding one link, <name> → <dir>.
function(pw_export_headers target name dir)
  set(_root ${CMAKE_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${_root})
  if(NOT EXISTS ${_root}/${name})
    file(CREATE_LINK ${dir} ${_root}/${name} SYMBOLIC)
  endif()
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${_root})
  else()
    target_include_directories(${target} PUBLIC ${_root})
  endif()
endfunction()
