# Toolchain of the platform check: configures the tree as the platform's native build
# (CMAKE_SYSTEM_NAME Haiku) and builds it with the host's g++ against the platform's real
# public headers in KESWOLD_PLATFORM_HEADERS, compiling and linking as the platform's compiler
# does: position-independent code (-fpic) by default and every image, program or add-on,
# linked as a shared object (-shared). Every source is also compiled, syntax only, with the
# platform's TrackerAddOn.h forced in first. The platform's libraries are empty stand-ins, so
# the links leave the platform's symbols undefined, as a shared object may; nothing built is
# run. The platform's rc, xres and mimeset are the scripts in platform-check/, which record
# each call and run the platform's own rc and xres where KESWOLD_PLATFORM_TOOLS names them.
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
set(CMAKE_C_FLAGS_INIT "${platform_include_flags} -fpic")
set(CMAKE_CXX_FLAGS_INIT "${platform_include_flags} -fpic")

# Empty libbe and libtracker to link against.
set(platform_libraries ${CMAKE_BINARY_DIR}/platform-libraries)
foreach(library be tracker)
	if(NOT EXISTS ${platform_libraries}/lib${library}.so)
		file(MAKE_DIRECTORY ${platform_libraries})
		execute_process(COMMAND gcc -shared -o ${platform_libraries}/lib${library}.so -x c /dev/null
			RESULT_VARIABLE made)
		if(NOT made EQUAL 0)
			message(FATAL_ERROR "cannot make the stand-in lib${library}.so")
		endif()
	endif()
endforeach()

set(CMAKE_CXX_COMPILE_OBJECT
	"<CMAKE_CXX_COMPILER> <DEFINES> <INCLUDES> <FLAGS> -include TrackerAddOn.h -fsyntax-only <SOURCE>"
	"<CMAKE_CXX_COMPILER> <DEFINES> <INCLUDES> <FLAGS> -o <OBJECT> -c <SOURCE>")
set(CMAKE_CXX_LINK_EXECUTABLE
	"<CMAKE_CXX_COMPILER> <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> -shared <OBJECTS> -o <TARGET> -L${platform_libraries} <LINK_LIBRARIES>")

set(KESWOLD_RC ${platform_check_dir}/rc CACHE FILEPATH "The platform's rc")
set(KESWOLD_XRES ${platform_check_dir}/xres CACHE FILEPATH "The platform's xres")
set(KESWOLD_MIMESET ${platform_check_dir}/mimeset CACHE FILEPATH "The platform's mimeset")
