# Copyright 2026 Tavernock
# Distributed under the terms of the MIT License.
#
# Run by the install, first with KESWOLD_INSTALL_STEP "begin" and last with "end", so that
# uninstall can remove exactly what the install wrote. Begin notes every folder on the way to
# the install's folders that does not exist yet (the install creates it); end appends to the
# record, for this install, the DESTDIR and prefix it used, those folders (outermost first) and
# each file it wrote, where it went (DESTDIR included) with its SHA-256.
#
# KESWOLD_INSTALL_FILES names a file of one path a line, each file the install writes: relative
# to the prefix or absolute. Paths are only ever handled as whole strings: never split as a
# list, never matched as a pattern, so that a prefix such as `apps[1]` or `a;b` is the folder
# it names.
#
# The record holds one entry a line: "install PREFIX", "destdir DESTDIR", "folder PATH" and
# "file SHA256 PATH".

# Calls line_function once for each line of text, in order.
macro(keswold_for_each_line text line_function)
	set(_remaining "${text}")
	while(NOT _remaining STREQUAL "")
		string(FIND "${_remaining}" "\n" _end)
		if(_end EQUAL -1)
			set(_line "${_remaining}")
			set(_remaining "")
		else()
			string(SUBSTRING "${_remaining}" 0 ${_end} _line)
			math(EXPR _end "${_end} + 1")
			string(SUBSTRING "${_remaining}" ${_end} -1 _remaining)
		endif()
		if(NOT _line STREQUAL "")
			cmake_language(CALL ${line_function} "${_line}")
		endif()
	endwhile()
endmacro()

# Where a path of the file list goes: DESTDIR, then the prefix unless the path is absolute;
# recorded as an absolute path (a relative DESTDIR is taken from the current folder, as the
# install takes it), so that uninstall finds it from anywhere.
function(keswold_installed_path listed result)
	if(IS_ABSOLUTE "${listed}")
		set(path "$ENV{DESTDIR}${listed}")
	else()
		set(path "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${listed}")
	endif()
	if(NOT IS_ABSOLUTE "${path}")
		get_filename_component(path "${path}" ABSOLUTE)
	endif()
	set(${result} "${path}" PARENT_SCOPE)
endfunction()

set(pending "${KESWOLD_INSTALL_RECORD}.pending")

foreach(name DESTDIR)
	string(FIND "$ENV{${name}}" "\n" line_break)
	if(NOT line_break EQUAL -1)
		message(FATAL_ERROR "cannot install: ${name} holds a line break")
	endif()
endforeach()
string(FIND "${CMAKE_INSTALL_PREFIX}" "\n" line_break)
if(NOT line_break EQUAL -1)
	message(FATAL_ERROR "cannot install: the prefix holds a line break")
endif()
file(READ "${KESWOLD_INSTALL_FILES}" listed_files)

if(KESWOLD_INSTALL_STEP STREQUAL "begin")
	# The folders this install will create: every missing one on the way to each file's folder,
	# outermost first, each once.
	set(created "")
	function(note_missing_folders listed)
		keswold_installed_path("${listed}" path)
		get_filename_component(folder "${path}" DIRECTORY)
		set(missing "")
		while(NOT folder STREQUAL "" AND NOT EXISTS "${folder}" AND NOT IS_SYMLINK "${folder}")
			set(missing "folder ${folder}\n${missing}")
			get_filename_component(parent "${folder}" DIRECTORY)
			if(parent STREQUAL folder)
				break()
			endif()
			set(folder "${parent}")
		endwhile()
		set(lines "${missing}")
		set(new "")
		while(NOT lines STREQUAL "")
			string(FIND "${lines}" "\n" end)
			string(SUBSTRING "${lines}" 0 ${end} line)
			math(EXPR end "${end} + 1")
			string(SUBSTRING "${lines}" ${end} -1 lines)
			string(FIND "\n${created}" "\n${line}\n" known)
			if(known EQUAL -1)
				string(APPEND new "${line}\n")
			endif()
		endwhile()
		set(created "${created}${new}" PARENT_SCOPE)
	endfunction()
	keswold_for_each_line("${listed_files}" note_missing_folders)
	file(WRITE "${pending}" "${created}")
elseif(KESWOLD_INSTALL_STEP STREQUAL "end")
	set(destdir "$ENV{DESTDIR}")
	if(NOT destdir STREQUAL "" AND NOT IS_ABSOLUTE "${destdir}")
		get_filename_component(destdir "${destdir}" ABSOLUTE)
	endif()
	set(entry "install ${CMAKE_INSTALL_PREFIX}\ndestdir ${destdir}\n")
	if(EXISTS "${pending}")
		file(READ "${pending}" created)
		string(APPEND entry "${created}")
	endif()
	function(note_written_file listed)
		keswold_installed_path("${listed}" path)
		if(IS_SYMLINK "${path}" OR NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
			message(FATAL_ERROR "the install did not write ${path}")
		endif()
		file(SHA256 "${path}" digest)
		set(entry "${entry}file ${digest} ${path}\n" PARENT_SCOPE)
	endfunction()
	keswold_for_each_line("${listed_files}" note_written_file)
	file(APPEND "${KESWOLD_INSTALL_RECORD}" "${entry}")
	file(REMOVE "${pending}")
else()
	message(FATAL_ERROR "InstallRecord.cmake: KESWOLD_INSTALL_STEP is neither begin nor end")
endif()
