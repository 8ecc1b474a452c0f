# The standard headers most sources include: parsed once per target when
# KVT_PCH is on (the scripts' builds). It stays off by default so that a
# developer's build still finds a source that forgets an include.
set(KVT_PCH_HEADERS <algorithm> <chrono> <functional> <map> <memory> <mutex> <optional> <string>
    <string_view> <vector>)
function(kvt_precompile target)
  if(KVT_PCH)
    target_precompile_headers(${target} PRIVATE ${KVT_PCH_HEADERS} ${ARGN})
  endif()
endfunction()

# One static library per source folder; sources are picked up by glob so that
# adding a file needs no edit here.
function(kvt_library name dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  list(FILTER _srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT _srcs)
    set(_empty ${CMAKE_BINARY_DIR}/empty/kvt_${name}.cpp)
    if(NOT EXISTS ${_empty})
      file(WRITE ${_empty} "// no sources yet\n")
    endif()
    set(_srcs ${_empty})
  endif()
  add_library(kvt_${name} STATIC ${_srcs})
  kvt_precompile(kvt_${name})
  target_include_directories(kvt_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_definitions(kvt_${name} PUBLIC
    KVT_BUNDLE_SHORT_VERSION="${KVT_BUNDLE_SHORT_VERSION}"
    KVT_BUNDLE_VERSION="${KVT_BUNDLE_VERSION}"
    KVT_BUNDLE_IDENTIFIER="${KVT_BUNDLE_IDENTIFIER}")
  if(ARGN)
    target_link_libraries(kvt_${name} PUBLIC ${ARGN})
  endif()
endfunction()

# One test executable per library folder (tests/<dir> mirrors src/<dir>).
function(kvt_tests name dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(kvt_${name}_tests ${_srcs})
  kvt_precompile(kvt_${name}_tests <gtest/gtest.h> <gmock/gmock.h>)
  target_link_libraries(kvt_${name}_tests PRIVATE kvt_test_support ${ARGN})
  if(KVT_TEST_EACH_CASE)
    gtest_discover_tests(kvt_${name}_tests DISCOVERY_MODE PRE_TEST
                         DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300)
    return()
  endif()
  # A few processes per program, each running its share of the cases: starting
  # the large sanitized binary once per case cost more than most cases do.
  set(_shards 2)
  if(DEFINED KVT_TEST_SHARDS_${name})
    set(_shards ${KVT_TEST_SHARDS_${name}})
  endif()
  math(EXPR _last "${_shards} - 1")
  foreach(_i RANGE ${_last})
    add_test(NAME kvt_${name}_tests/${_i} COMMAND kvt_${name}_tests --gtest_brief=1)
    set_tests_properties(kvt_${name}_tests/${_i} PROPERTIES TIMEOUT 1800
                         ENVIRONMENT "GTEST_TOTAL_SHARDS=${_shards};GTEST_SHARD_INDEX=${_i}")
  endforeach()
endfunction()
