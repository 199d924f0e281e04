# Copyright 2026 Tavernock
# Distributed under the terms of the MIT License.
#
# Read after the compiler's own rules in the cross build: the link is ld.lld's own command
# line, so an option given as LINKER:OPTION is passed as it is.
set(CMAKE_CXX_LINKER_WRAPPER_FLAG "")
set(CMAKE_CXX_LINKER_WRAPPER_FLAG_SEP "")
