# Copyright 2026 Tavernock
# Distributed under the terms of the MIT License.
#
# Toolchain of the compile check: configures the tree as the platform's native build
# (CMAKE_SYSTEM_NAME Haiku) and compiles it with the host's g++, whose warnings are the
# platform's compiler's, against the platform's real public headers in
# KESWOLD_PLATFORM_HEADERS, with position-independent code (-fpic) as the platform's compiler
# makes it. The platform's rc, xres and mimeset are the scripts in platform-check/, which
# record each call.
set(CMAKE_SYSTEM_NAME Haiku)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_CXX_COMPILER_WORKS TRUE)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

if(NOT KESWOLD_PLATFORM_HEADERS)
	set(KESWOLD_PLATFORM_HEADERS "$ENV{KESWOLD_PLATFORM_HEADERS}")
endif()
if(NOT IS_DIRECTORY "${KESWOLD_PLATFORM_HEADERS}/os")
	message(FATAL_ERROR "KESWOLD_PLATFORM_HEADERS ('${KESWOLD_PLATFORM_HEADERS}') holds no os/ folder of platform headers")
endif()
# Seen again by every try_compile.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESWOLD_PLATFORM_HEADERS)

set(platform_check_dir ${CMAKE_CURRENT_LIST_DIR}/platform-check)
set(headers ${KESWOLD_PLATFORM_HEADERS})
# The header folders as a list, which CMake hands the compiler as -isystem options, each path
# one argument whatever it holds; the forced header's path is quoted in the flags for the same
# reason.
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${headers})
foreach(folder os os/app os/interface os/storage os/support os/kernel os/add-ons/tracker)
	list(APPEND CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${headers}/${folder})
endforeach()
set(CMAKE_CXX_FLAGS_INIT "-include \"${platform_check_dir}/glue.h\" -fpic")

# Compiled only: the link is the cross build's (PlatformCross.cmake), against libraries that
# export what the platform's do. A program here is an empty file.
set(CMAKE_CXX_LINK_EXECUTABLE "${CMAKE_COMMAND} -E touch <TARGET>")

set(KESWOLD_RC ${platform_check_dir}/rc CACHE FILEPATH "The platform's rc")
set(KESWOLD_XRES ${platform_check_dir}/xres CACHE FILEPATH "The platform's xres")
set(KESWOLD_MIMESET ${platform_check_dir}/mimeset CACHE FILEPATH "The platform's mimeset")
