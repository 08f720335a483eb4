# The Windows resources of the programs: the clock icon, a version resource and an application
# manifest, compiled by windres into each executable.
#   horavia_windows_resources(<target> FILE <name.exe> DESCRIPTION <text> MANIFEST <template>)
#
# The icon file is drawn at build time by packaging/windows/icon, a tool of the build machine built
# with its own compiler and Qt from the program's artwork code, so no picture is kept in the sources.

enable_language(RC)
include(ExternalProject)

set(HORAVIA_COMPANY "Horavia")
set(HORAVIA_PRODUCT "Horavia")
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
    set(HORAVIA_RC_ARCH x86)
else()
    set(HORAVIA_RC_ARCH amd64)
endif()

set(horavia_icon_tool_dir ${CMAKE_BINARY_DIR}/icon-tool)
set(HORAVIA_ICON ${CMAKE_BINARY_DIR}/resources/horavia.ico)
set(horavia_host_args -DCMAKE_BUILD_TYPE=Release)
if(CMAKE_CXX_COMPILER_LAUNCHER)
    list(APPEND horavia_host_args -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
ExternalProject_Add(horavia_icon_tool
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/packaging/windows/icon
    BINARY_DIR ${horavia_icon_tool_dir}
    CMAKE_ARGS ${horavia_host_args}
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${horavia_icon_tool_dir}/horavia_make_ico
    BUILD_ALWAYS OFF)
add_custom_command(OUTPUT ${HORAVIA_ICON}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/resources
    COMMAND ${horavia_icon_tool_dir}/horavia_make_ico ${HORAVIA_ICON}
    DEPENDS horavia_icon_tool ${CMAKE_SOURCE_DIR}/src/mainwin/forms/artwork.cpp
    COMMENT "Drawing the Windows icon file")
add_custom_target(horavia_icon DEPENDS ${HORAVIA_ICON})

function(horavia_windows_resources target)
    cmake_parse_arguments(R "" "FILE;DESCRIPTION;MANIFEST" "" ${ARGN})
    set(RC_FILE ${R_FILE})
    set(RC_DESCRIPTION ${R_DESCRIPTION})
    set(RC_COMPANY ${HORAVIA_COMPANY})
    set(RC_PRODUCT ${HORAVIA_PRODUCT})
    set(RC_ARCH ${HORAVIA_RC_ARCH})
    get_filename_component(RC_INTERNAL ${R_FILE} NAME_WE)
    set(RC_ICON ${HORAVIA_ICON})
    set(dir ${CMAKE_BINARY_DIR}/resources)
    set(RC_MANIFEST ${dir}/${RC_INTERNAL}.manifest)
    configure_file(${R_MANIFEST} ${RC_MANIFEST} @ONLY)
    configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/program.rc.in ${dir}/${RC_INTERNAL}.rc @ONLY)
    target_sources(${target} PRIVATE ${dir}/${RC_INTERNAL}.rc)
    set_source_files_properties(${dir}/${RC_INTERNAL}.rc PROPERTIES OBJECT_DEPENDS "${HORAVIA_ICON};${RC_MANIFEST}")
    add_dependencies(${target} horavia_icon)
endfunction()
