# The cross-built Qt and libzip for the Windows program. HORAVIA_WINDOWS_DEPS names their prefix
# (scripts/build-windows-deps.sh prints it); only packages under it or the mingw-w64 root are
# found, never the host's. The host's Qt packages supply moc, rcc and uic.
set(HORAVIA_WINDOWS_DEPS "" CACHE PATH "Prefix of the cross-built Qt and libzip (scripts/build-windows-deps.sh)")
set(HORAVIA_WINDOWS_QT_FOUND OFF)

# libxlsxwriter, static, in a cache folder of its own (scripts/build-windows-deps.sh --xlsxwriter
# prints it); the report export needs it, and the program with it.
set(HORAVIA_WINDOWS_XLSXWRITER "" CACHE PATH "Prefix of the cross-built libxlsxwriter (build-windows-deps.sh --xlsxwriter)")
if(HORAVIA_WINDOWS_XLSXWRITER)
    list(APPEND CMAKE_FIND_ROOT_PATH "${HORAVIA_WINDOWS_XLSXWRITER}")
endif()

# pkg-config (libzip) reads the cross prefixes' files, never the host's.
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_LIBDIR} "/usr/x86_64-w64-mingw32/lib/pkgconfig")
if(NOT HORAVIA_WINDOWS_DEPS)
    return()
endif()
set(ENV{PKG_CONFIG_LIBDIR} "${HORAVIA_WINDOWS_DEPS}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
list(APPEND CMAKE_FIND_ROOT_PATH "${HORAVIA_WINDOWS_DEPS}")
list(PREPEND CMAKE_PREFIX_PATH "${HORAVIA_WINDOWS_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and the program run under Wine from the build tree: the Qt, libzip and compiler runtime
# DLLs are found through WINEPATH; Qt finds its plugins beside its own DLLs.
set(HORAVIA_WINEPATH "Z:${HORAVIA_WINDOWS_DEPS}/bin")

if(NOT EXISTS "${HORAVIA_WINDOWS_DEPS}/lib/cmake/Qt6/Qt6Config.cmake")
    message(STATUS "No Qt 6 in ${HORAVIA_WINDOWS_DEPS}: the Windows build carries no Qt program")
    return()
endif()
if(NOT QT_HOST_PATH)
    set(QT_HOST_PATH /usr CACHE PATH "Prefix of the host's Qt tools")
endif()
if(NOT QT_HOST_PATH_CMAKE_DIR)
    file(GLOB _horavia_host_qt_tools LIST_DIRECTORIES true "${QT_HOST_PATH}/lib/*/cmake/Qt6CoreTools")
    if(NOT _horavia_host_qt_tools)
        message(FATAL_ERROR "The host's Qt tools are missing (Debian: qt6-base-dev-tools)")
    endif()
    list(GET _horavia_host_qt_tools 0 _horavia_host_qt_tools)
    get_filename_component(_horavia_host_cmake "${_horavia_host_qt_tools}" DIRECTORY)
    set(QT_HOST_PATH_CMAKE_DIR "${_horavia_host_cmake}" CACHE PATH "The host Qt's CMake packages")
endif()
set(HORAVIA_WINDOWS_QT_FOUND ON)
