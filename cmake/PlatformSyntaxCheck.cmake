# Toolchain of the platform syntax check: configures the tree as the platform's native build
# (CMAKE_SYSTEM_NAME Haiku), and compiles each source, syntax only, with the host's g++ against
# the platform's real public headers in KESWOLD_PLATFORM_HEADERS. Every source is compiled
# twice, the second time with the platform's TrackerAddOn.h forced in first. Nothing is
# linked and nothing built is run: links leave empty files, and the programs that the build
# runs (the resource writer, mimeset) only say what they would have done.
set(CMAKE_SYSTEM_NAME Haiku)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_COMPILER_WORKS TRUE)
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
set(CMAKE_C_FLAGS_INIT "${platform_include_flags}")
set(CMAKE_CXX_FLAGS_INIT "${platform_include_flags}")

set(CMAKE_CXX_COMPILE_OBJECT
	"<CMAKE_CXX_COMPILER> <DEFINES> <INCLUDES> <FLAGS> -fsyntax-only <SOURCE>"
	"<CMAKE_CXX_COMPILER> <DEFINES> <INCLUDES> <FLAGS> -include TrackerAddOn.h -fsyntax-only <SOURCE>"
	"<CMAKE_COMMAND> -E touch <OBJECT>")
set(CMAKE_C_COMPILE_OBJECT
	"<CMAKE_C_COMPILER> <DEFINES> <INCLUDES> <FLAGS> -fsyntax-only <SOURCE>"
	"<CMAKE_COMMAND> -E touch <OBJECT>")
set(CMAKE_CXX_LINK_EXECUTABLE "<CMAKE_COMMAND> -E touch <TARGET>")
set(CMAKE_C_LINK_EXECUTABLE "<CMAKE_COMMAND> -E touch <TARGET>")

set(CMAKE_CROSSCOMPILING_EMULATOR ${platform_check_dir}/not-run)
set(KESWOLD_MIMESET ${platform_check_dir}/not-run CACHE FILEPATH "The platform's mimeset")
