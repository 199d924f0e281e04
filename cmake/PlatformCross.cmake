# Copyright 2026 Tavernock
# Distributed under the terms of the MIT License.
#
# Toolchain of the cross build: configures the tree as the platform's native build
# (CMAKE_SYSTEM_NAME Haiku) and builds it for the platform's own target, x86_64 Haiku, with
# clang and ld.lld on the sysroot in KESWOLD_PLATFORM_SYSROOT (the platform's headers, its
# libstdc++ headers, its startup objects and stub libraries that export exactly what the
# platform's libraries export). As the platform's compiler does: position-independent code,
# every image linked as a shared object, no undefined symbol allowed, the startup objects
# around the objects in the platform's order. Nothing built is run. The platform's rc, xres
# and mimeset are the scripts in platform-check/, which record each call and run the
# platform's own rc and xres where KESWOLD_PLATFORM_TOOLS names them.
set(CMAKE_SYSTEM_NAME Haiku)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(keswold_platform_target x86_64-unknown-haiku)

if(NOT KESWOLD_PLATFORM_SYSROOT)
	set(KESWOLD_PLATFORM_SYSROOT "$ENV{KESWOLD_PLATFORM_SYSROOT}")
endif()
if(NOT EXISTS "${KESWOLD_PLATFORM_SYSROOT}/incflags" OR
	NOT IS_DIRECTORY "${KESWOLD_PLATFORM_SYSROOT}/lib")
	message(FATAL_ERROR "KESWOLD_PLATFORM_SYSROOT ('${KESWOLD_PLATFORM_SYSROOT}') is no sysroot"
		" of the platform (it needs incflags and lib/)")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESWOLD_PLATFORM_SYSROOT)

find_program(KESWOLD_CLANG_CXX clang++ REQUIRED)
find_program(KESWOLD_LLD ld.lld REQUIRED)
set(CMAKE_CXX_COMPILER ${KESWOLD_CLANG_CXX})
set(CMAKE_CXX_COMPILER_TARGET ${keswold_platform_target})
# The stubs cannot be run, and a test program needs the startup objects given by hand.
set(CMAKE_CXX_COMPILER_WORKS TRUE)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

execute_process(COMMAND ${KESWOLD_CLANG_CXX} -print-resource-dir
	OUTPUT_VARIABLE clang_resource_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
# The sysroot's flags are split into words before its folder is put in, so that a folder whose
# path holds a blank stays one argument: the folders of -isystem become CMake's list of
# standard include folders (in their order), the other words stay flags, each quoted.
file(READ ${KESWOLD_PLATFORM_SYSROOT}/incflags sysroot_flags)
separate_arguments(sysroot_flags UNIX_COMMAND "${sysroot_flags}")
set(include_flags "")
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES "")
set(next_is_folder FALSE)
foreach(word IN LISTS sysroot_flags)
	string(REPLACE "@SYSROOT@" "${KESWOLD_PLATFORM_SYSROOT}" word "${word}")
	string(REPLACE "@RESOURCE@" "${clang_resource_dir}/include" word "${word}")
	if(next_is_folder)
		list(APPEND CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES "${word}")
		set(next_is_folder FALSE)
	elseif(word STREQUAL "-isystem")
		set(next_is_folder TRUE)
	else()
		string(APPEND include_flags " \"${word}\"")
	endif()
endforeach()

# -Wno-multichar: the platform's headers and the .rdef-free sources spell type codes as
# multi-character constants, as its compiler takes them.
set(CMAKE_CXX_FLAGS_INIT
	"-fpic -Wno-multichar -D__STDC_ISO_10646__=201103L${include_flags}")

# Linked by ld.lld itself: clang's driver hands a link for this target to the host's g++,
# which would add the host's library folders. Options given as LINKER: reach it as they are
# (PlatformCrossRules.cmake). The C++ runtime is named by file: the sysroot's unversioned
# names of it are not links.
set(CMAKE_USER_MAKE_RULES_OVERRIDE_CXX ${CMAKE_CURRENT_LIST_DIR}/PlatformCrossRules.cmake)
set(platform_libraries ${KESWOLD_PLATFORM_SYSROOT}/lib)
set(CMAKE_CXX_STANDARD_LIBRARIES "-l:libstdc++.so.6 -lroot -l:libgcc_s.so.1")
# Each path quoted in the rule, which is a command line.
foreach(object crti crtbegin start_dyn init_term_dyn crtend crtn)
	set(${object} "\"${platform_libraries}/${object}.o\"")
endforeach()
set(CMAKE_CXX_LINK_EXECUTABLE
	"\"${KESWOLD_LLD}\" -shared -z defs <LINK_FLAGS> -o <TARGET> ${crti} ${crtbegin} ${start_dyn} ${init_term_dyn} <OBJECTS> \"-L${platform_libraries}\" <LINK_LIBRARIES> ${crtend} ${crtn}")

set(platform_check_dir ${CMAKE_CURRENT_LIST_DIR}/platform-check)
set(KESWOLD_RC ${platform_check_dir}/rc CACHE FILEPATH "The platform's rc")
set(KESWOLD_XRES ${platform_check_dir}/xres CACHE FILEPATH "The platform's xres")
set(KESWOLD_MIMESET ${platform_check_dir}/mimeset CACHE FILEPATH "The platform's mimeset")
