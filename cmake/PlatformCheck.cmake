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
set(platform_include_flags "-include ${platform_check_dir}/glue.h -isystem ${headers}")
foreach(folder os os/app os/interface os/storage os/support os/kernel os/add-ons/tracker)
	string(APPEND platform_include_flags " -isystem ${headers}/${folder}")
endforeach()
set(CMAKE_CXX_FLAGS_INIT "${platform_include_flags} -fpic")

# Compiled only: the link is the cross build's (PlatformCross.cmake), against libraries that
# export what the platform's do. A program here is an empty file.
set(CMAKE_CXX_LINK_EXECUTABLE "${CMAKE_COMMAND} -E touch <TARGET>")

set(KESWOLD_RC ${platform_check_dir}/rc CACHE FILEPATH "The platform's rc")
set(KESWOLD_XRES ${platform_check_dir}/xres CACHE FILEPATH "The platform's xres")
set(KESWOLD_MIMESET ${platform_check_dir}/mimeset CACHE FILEPATH "The platform's mimeset")
