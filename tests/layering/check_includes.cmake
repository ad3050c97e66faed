# Fails when a file under src/engine or src/app includes anything but the C++ standard
# library, SQLite, nlohmann/json, the date library (calendar and tz database) or the
# project's own headers, or when one of the project's headers it includes lies in a folder
# above it: the engine knows nothing of the app, the simulated console, the desktop or the
# driver, and the app nothing of the simulated console, the desktop or the driver.
# Run with -DROOT=<tree>.
set(allowed_system
  algorithm any array atomic bit bitset cassert cctype cerrno cfloat charconv chrono cinttypes
  climits clocale cmath compare complex concepts condition_variable cstddef cstdint cstdio cstdlib
  cstring ctime cwchar deque exception execution filesystem format forward_list fstream functional
  initializer_list iomanip ios iosfwd iostream istream iterator limits list locale map memory
  memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex
  scoped_allocator set shared_mutex source_location span sstream stack stdexcept streambuf string
  string_view system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set
  utility valarray variant vector version
  sqlite3.h nlohmann/json.hpp nlohmann/json_fwd.hpp date/date.h date/tz.h)

set(forbidden_engine app sim desktop headless)
set(forbidden_app sim desktop headless)

set(bad "")
foreach(area engine app)
  file(GLOB_RECURSE files "${ROOT}/src/${area}/*.h" "${ROOT}/src/${area}/*.hpp" "${ROOT}/src/${area}/*.cpp")
  foreach(f IN LISTS files)
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(line MATCHES "<([^>]+)>")
        list(FIND allowed_system "${CMAKE_MATCH_1}" idx)
        if(idx EQUAL -1)
          string(APPEND bad "${f}: ${line}\n")
        endif()
      elseif(line MATCHES "\"([^\"]+)\"")
        set(inc "${CMAKE_MATCH_1}")
        get_filename_component(dir "${f}" DIRECTORY)
        if(EXISTS "${dir}/${inc}")
          get_filename_component(target "${dir}/${inc}" ABSOLUTE)
        elseif(EXISTS "${ROOT}/src/${inc}")
          get_filename_component(target "${ROOT}/src/${inc}" ABSOLUTE)
        else()
          string(APPEND bad "${f}: ${line} (not a project header)\n")
          continue()
        endif()
        get_filename_component(src "${ROOT}/src" ABSOLUTE)
        file(RELATIVE_PATH from_src "${src}" "${target}")
        string(REGEX REPLACE "/.*" "" target_area "${from_src}")
        list(FIND forbidden_${area} "${target_area}" idx)
        if(NOT idx EQUAL -1)
          string(APPEND bad "${f}: ${line} (src/${area} must not include from src/${target_area})\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(bad)
  message(FATAL_ERROR "Platform, unknown or upward headers in the portable code:\n${bad}")
endif()
message(STATUS "layering: the engine and the app include only portable headers of their own layer or below")
