# Copyright 2026 Tavernock
# Distributed under the terms of the MIT License.
#
# Toolchain of the cross build: configures the tree as the platform's native build
# (CMAKE_SYSTEM_NAME Haiku) and builds it for the platform's own target, x86_64 Haiku, with
# clang and ld.lld on the sysroot in KESWOLD_PLATFORM_SYSROOT (the platform's headers, its
# libstdc++ headers, its startup objects and stub libraries that export exactly what the
# platform's libraries export). As the platform's compiler does: position-independent code,
# every image linked as a shared object, no undefined symbol allowed, the startup objects
# around the objects in the platform's order. Nothing built is run. The platform's own rc and
# xres give the add-ons their resources (see below).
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

# The platform's rc and xres, built for this machine, found as the host build finds them:
# -DKESWOLD_PLATFORM_TOOLS, the environment variable of that name, or ../shared/platform-tools
# beside the checkout. Without an rc and an xres that work the build stops here: an add-on
# without its resources is never built. They run through platform-check/platform-tool, which
# records each call.
if(NOT KESWOLD_PLATFORM_TOOLS)
	if(DEFINED ENV{KESWOLD_PLATFORM_TOOLS})
		set(KESWOLD_PLATFORM_TOOLS "$ENV{KESWOLD_PLATFORM_TOOLS}")
	elseif(IS_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/../../shared/platform-tools)
		get_filename_component(KESWOLD_PLATFORM_TOOLS
			${CMAKE_CURRENT_LIST_DIR}/../../shared/platform-tools ABSOLUTE)
	endif()
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESWOLD_PLATFORM_TOOLS)
set(tools_probe ${CMAKE_BINARY_DIR}/CMakeFiles/platform-tools-probe)
file(MAKE_DIRECTORY ${tools_probe})
file(WRITE ${tools_probe}/probe.rdef "resource(1) \"probe\";\n")
set(tools_work FALSE)
if(KESWOLD_PLATFORM_TOOLS)
	execute_process(COMMAND "${KESWOLD_PLATFORM_TOOLS}/bin/rc" -o ${tools_probe}/probe.rsrc
			${tools_probe}/probe.rdef
		RESULT_VARIABLE rc_status OUTPUT_QUIET ERROR_QUIET)
	execute_process(COMMAND "${KESWOLD_PLATFORM_TOOLS}/bin/xres" -l ${tools_probe}/probe.rsrc
		RESULT_VARIABLE xres_status OUTPUT_VARIABLE listed ERROR_QUIET)
	if(rc_status EQUAL 0 AND xres_status EQUAL 0 AND listed MATCHES "'CSTR' +1 ")
		set(tools_work TRUE)
	endif()
endif()
if(NOT tools_work)
	# Short enough for CMake to print it on one line.
	message(FATAL_ERROR "no platform rc and xres that work (set KESWOLD_PLATFORM_TOOLS)")
endif()
set(KESWOLD_PLATFORM_TOOLS "${KESWOLD_PLATFORM_TOOLS}" CACHE PATH
	"The platform's rc, xres and mimeset (a folder with bin/rc and bin/xres)")
# Each tool is a script of the build's, which runs it through platform-tool.
set(platform_tool_dir ${CMAKE_BINARY_DIR}/platform-tools)
foreach(tool rc xres mimeset)
	file(WRITE ${platform_tool_dir}/${tool} "#!/bin/sh\nexec \"${CMAKE_CURRENT_LIST_DIR}/"
		"platform-check/platform-tool\" --tools \"${KESWOLD_PLATFORM_TOOLS}\" ${tool} \"$@\"\n")
	file(CHMOD ${platform_tool_dir}/${tool} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
		GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(KESWOLD_RC ${platform_tool_dir}/rc CACHE FILEPATH "The platform's rc")
set(KESWOLD_XRES ${platform_tool_dir}/xres CACHE FILEPATH "The platform's xres")
set(KESWOLD_MIMESET ${platform_tool_dir}/mimeset CACHE FILEPATH "The platform's mimeset")
