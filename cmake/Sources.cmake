# Helpers that let each folder of the tree own its sources without editing a shared list.

# Collects the .cpp files directly inside each given folder (relative to the caller).
function(pacelink_collect out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND files ${found})
  endforeach()
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Adds one test executable per .cpp file in the given folder, linked to the given libraries.
function(pacelink_add_tests dir prefix)
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
  list(SORT tests)
  foreach(src IN LISTS tests)
    get_filename_component(stem "${src}" NAME_WE)
    set(target "${prefix}_${stem}")
    add_executable(${target} "${src}")
    target_link_libraries(${target} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE
      PACELINK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      PACELINK_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${target} TEST_PREFIX "${prefix}." DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()
