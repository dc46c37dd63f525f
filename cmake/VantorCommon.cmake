# One place for the settings every target shares: the language level, the warnings and the
# sanitizers. Each target links vantor_common instead of repeating them.
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

# OFF; ON for AddressSanitizer with UndefinedBehaviorSanitizer; "thread" for ThreadSanitizer
# (which cannot be combined with the other two).
set(VANTOR_SANITIZE OFF CACHE STRING "Sanitizers to build with: OFF, ON (address and undefined) or thread")
set_property(CACHE VANTOR_SANITIZE PROPERTY STRINGS OFF ON thread)

add_library(vantor_common INTERFACE)
target_compile_features(vantor_common INTERFACE cxx_std_20)
target_compile_options(vantor_common INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
target_compile_definitions(vantor_common INTERFACE
    _FILE_OFFSET_BITS=64
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_URL_CAST_FROM_STRING)

if(VANTOR_SANITIZE STREQUAL "thread")
    set(_vantor_san -fsanitize=thread -fno-omit-frame-pointer)
elseif(VANTOR_SANITIZE)
    set(_vantor_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
endif()
if(_vantor_san)
    target_compile_options(vantor_common INTERFACE ${_vantor_san})
    target_link_options(vantor_common INTERFACE ${_vantor_san})
endif()

# A compiler cache where one is installed: rebuilds after switching branches cost little.
find_program(VANTOR_CCACHE ccache)
if(VANTOR_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${VANTOR_CCACHE})
endif()
