# kestrel_package(PUBLIC name=target ...)
#
# Makes the toolkit a package that other projects use through kestrel::<name>:
#
#   find_package(Kestrel 0.1 REQUIRED COMPONENTS ui)   # from an install prefix
#   target_link_libraries(game PRIVATE kestrel::ui)
#
# The libraries are static, so a public one brings every library of this project it links with
# it; those are found by walking the link lists, exported too (kestrel::<name without the
# kestrel_ prefix>) and installed, with the headers of their folders under include/ at the paths
# the code includes them by ("client/ui/frame.hpp"). Every one of them carries C++23 to whoever
# links it. A build with KESTREL_SANITIZE or libc++ passes what its objects need on to the
# projects that link the installed libraries.
#
# Beside the CMake package it writes kestrel.pc for pkg-config. A project that adds this folder
# with add_subdirectory gets the same kestrel:: names as aliases.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

option(KESTREL_INSTALL "Install the toolkit package with cmake --install" ${PROJECT_IS_TOP_LEVEL})

# The outside libraries a packaged library may link: the imported target, how the package
# configuration finds it, and its pkg-config module (or a linker flag, starting with "-").
set(KESTREL_PACKAGE_DEPENDENCIES
  "SDL2::SDL2|find_dependency(SDL2)|sdl2"
  "Freetype::Freetype|find_dependency(Freetype)|freetype2"
  "ZLIB::ZLIB|find_dependency(ZLIB)|zlib"
  "nlohmann_json::nlohmann_json|find_dependency(nlohmann_json 3)|nlohmann_json"
  "PkgConfig::PIXMAN|kestrel_pkg(PIXMAN pixman-1)|pixman-1"
  "PkgConfig::SPNG|kestrel_pkg(SPNG spng)|spng"
  "PkgConfig::ZSTD|kestrel_pkg(ZSTD libzstd)|libzstd"
  "Threads::Threads|find_dependency(Threads)|-pthread")

# The direct link items of a target, with $<LINK_ONLY:...> unwrapped and aliases resolved.
function(_kestrel_link_items target out)
  set(items "")
  foreach(property IN ITEMS LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(libs ${target} ${property})
    if(NOT libs)
      continue()
    endif()
    foreach(lib IN LISTS libs)
      if(lib MATCHES "^\\$<LINK_ONLY:(.*)>$")
        set(lib "${CMAKE_MATCH_1}")
      endif()
      if(TARGET "${lib}")
        get_target_property(aliased "${lib}" ALIASED_TARGET)
        if(aliased)
          set(lib "${aliased}")
        endif()
      endif()
      list(APPEND items "${lib}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES items)
  set(${out} "${items}" PARENT_SCOPE)
endfunction()

# Depth first over the link lists: appends each project library after everything it links to
# the global list _KESTREL_PACKAGE_ORDER, and outside libraries to _KESTREL_PACKAGE_OUTSIDE.
function(_kestrel_visit target)
  get_property(seen GLOBAL PROPERTY _KESTREL_PACKAGE_SEEN)
  if(target IN_LIST seen)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY _KESTREL_PACKAGE_SEEN ${target})
  _kestrel_link_items(${target} items)
  foreach(item IN LISTS items)
    if(TARGET "${item}")
      get_target_property(imported "${item}" IMPORTED)
      if(imported)
        set_property(GLOBAL APPEND PROPERTY _KESTREL_PACKAGE_OUTSIDE "${item}")
      else()
        _kestrel_visit("${item}")
      endif()
    elseif(NOT item MATCHES "^\\$<")
      set_property(GLOBAL APPEND PROPERTY _KESTREL_PACKAGE_OUTSIDE "${item}")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY _KESTREL_PACKAGE_ORDER ${target})
endfunction()

# Installs the headers of a target's source folder (and its subfolders) under include/.
function(_kestrel_install_headers target)
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${dir}")
  if(rel MATCHES "^\\.\\.")
    return()
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE "${dir}" "${dir}/*.hpp" "${dir}/*.h")
  foreach(header IN LISTS headers)
    if(header MATCHES "(^|/)testdata/|_test\\.hpp$")
      continue()
    endif()
    get_filename_component(sub "${header}" DIRECTORY)
    install(FILES "${dir}/${header}" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/${rel}/${sub}")
  endforeach()
endfunction()

function(kestrel_package)
  cmake_parse_arguments(P "" "" "PUBLIC" ${ARGN})
  set_property(GLOBAL PROPERTY _KESTREL_PACKAGE_SEEN "")
  set_property(GLOBAL PROPERTY _KESTREL_PACKAGE_ORDER "")
  set_property(GLOBAL PROPERTY _KESTREL_PACKAGE_OUTSIDE "")
  set(components "")
  foreach(entry IN LISTS P_PUBLIC)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 name)
    list(GET pair 1 target)
    if(NOT TARGET ${target})
      message(FATAL_ERROR "kestrel_package: no target ${target} for kestrel::${name}")
    endif()
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
    list(APPEND components ${name})
    _kestrel_visit(${target})
  endforeach()
  get_property(order GLOBAL PROPERTY _KESTREL_PACKAGE_ORDER)
  get_property(outside GLOBAL PROPERTY _KESTREL_PACKAGE_OUTSIDE)
  list(REMOVE_DUPLICATES outside)

  # What the packaged objects were built with and need again at the link of a game.
  set(compile_options "")
  set(link_options "")
  if(KESTREL_SANITIZE)
    list(APPEND link_options -fsanitize=address,undefined)
  endif()
  if(KESTREL_LIBCXX AND CMAKE_CXX_FLAGS MATCHES "-stdlib=libc\\+\\+")
    list(APPEND compile_options -stdlib=libc++)
    list(APPEND link_options -stdlib=libc++)
  endif()

  foreach(target IN LISTS order)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "LIBRARY$")
      message(FATAL_ERROR "kestrel_package: ${target} is linked by a packaged library but is a ${type}")
    endif()
    get_target_property(name ${target} EXPORT_NAME)
    if(NOT name)
      string(REGEX REPLACE "^kestrel_" "" name ${target})
      set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
    endif()
    if(NOT TARGET kestrel::${name})
      add_library(kestrel::${name} ALIAS ${target})
    endif()
    set(scope PUBLIC)
    if(type STREQUAL "INTERFACE_LIBRARY")
      set(scope INTERFACE)
    endif()
    target_compile_features(${target} ${scope} cxx_std_23)
    foreach(option IN LISTS compile_options)
      target_compile_options(${target} INTERFACE "$<INSTALL_INTERFACE:${option}>")
    endforeach()
    foreach(option IN LISTS link_options)
      target_link_options(${target} INTERFACE "$<INSTALL_INTERFACE:${option}>")
    endforeach()
    # The source root is the include root while building; once installed it is include/. Folders
    # of the build tree (generated headers only its own sources include) stay behind.
    get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
    if(dirs)
      set(fixed "")
      foreach(dir IN LISTS dirs)
        if(dir STREQUAL PROJECT_SOURCE_DIR)
          list(APPEND fixed "$<BUILD_INTERFACE:${dir}>" "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
        elseif(dir MATCHES "^\\$<")
          list(APPEND fixed "${dir}")
        else()
          list(APPEND fixed "$<BUILD_INTERFACE:${dir}>")
        endif()
      endforeach()
      list(REMOVE_DUPLICATES fixed)
      set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${fixed}")
    endif()
  endforeach()

  # How to find each outside library again, for CMake and for pkg-config.
  set(find_lines "")
  set(pkg_requires "")
  set(pkg_flags "")
  foreach(lib IN LISTS outside)
    set(known FALSE)
    foreach(row IN LISTS KESTREL_PACKAGE_DEPENDENCIES)
      string(REPLACE "|" ";" row "${row}")
      list(GET row 0 row_target)
      if(row_target STREQUAL lib)
        list(GET row 1 find)
        list(GET row 2 pkg)
        string(APPEND find_lines "${find}\n")
        if(pkg MATCHES "^-")
          list(APPEND pkg_flags "${pkg}")
        else()
          list(APPEND pkg_requires "${pkg}")
        endif()
        set(known TRUE)
      endif()
    endforeach()
    if(NOT known)
      message(FATAL_ERROR "kestrel_package: the packaged libraries link ${lib}; add how to find it "
                          "to KESTREL_PACKAGE_DEPENDENCIES in cmake/package.cmake")
    endif()
  endforeach()

  if(NOT KESTREL_INSTALL)
    return()
  endif()

  set(config_dir "${CMAKE_INSTALL_LIBDIR}/cmake/Kestrel")
  install(TARGETS ${order} EXPORT KestrelTargets
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  install(EXPORT KestrelTargets NAMESPACE kestrel:: DESTINATION "${config_dir}")
  foreach(target IN LISTS order)
    _kestrel_install_headers(${target})
  endforeach()

  set(KESTREL_PACKAGE_FIND "${find_lines}")
  set(KESTREL_PACKAGE_COMPONENTS "${components}")
  list(JOIN components ", " KESTREL_PACKAGE_COMPONENT_NAMES)
  configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/KestrelConfig.cmake.in"
    "${PROJECT_BINARY_DIR}/package/KestrelConfig.cmake" INSTALL_DESTINATION "${config_dir}")
  write_basic_package_version_file("${PROJECT_BINARY_DIR}/package/KestrelConfigVersion.cmake"
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
  install(FILES "${PROJECT_BINARY_DIR}/package/KestrelConfig.cmake"
    "${PROJECT_BINARY_DIR}/package/KestrelConfigVersion.cmake" DESTINATION "${config_dir}")

  # pkg-config: the libraries in link order (each before what it links), paths relative to the
  # .pc file so the prefix can be chosen at install time.
  set(pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
  file(RELATIVE_PATH to_lib "/prefix/${pc_dir}" "/prefix/${CMAKE_INSTALL_LIBDIR}")
  file(RELATIVE_PATH to_include "/prefix/${pc_dir}" "/prefix/${CMAKE_INSTALL_INCLUDEDIR}")
  set(libs "")
  list(REVERSE order)
  foreach(target IN LISTS order)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(output ${target} OUTPUT_NAME)
    if(NOT output)
      set(output ${target})
    endif()
    string(APPEND libs " -l${output}")
  endforeach()
  list(JOIN pkg_requires " " requires)
  list(JOIN pkg_flags " " flags)
  list(JOIN link_options " " link_flags)
  list(JOIN compile_options " " compile_flags)
  file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/package/kestrel.pc" CONTENT
"libdir=\${pcfiledir}/${to_lib}
includedir=\${pcfiledir}/${to_include}

Name: Kestrel
Description: Kestrelmark's pixel-art immediate-mode UI toolkit
Version: ${PROJECT_VERSION}
Requires: ${requires}
Cflags: -I\${includedir} -std=c++23 ${compile_flags}
Libs: -L\${libdir}${libs} ${flags} ${link_flags}
" @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/package/kestrel.pc" DESTINATION "${pc_dir}")
endfunction()
