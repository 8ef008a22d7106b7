# quovane_layer(NAME DEPENDS dep... [LIBS lib...])
# One static library from every .cpp below the calling folder; headers are included from the
# repository root ("win/fs/Files.h").
function(quovane_layer name)
  cmake_parse_arguments(QL "" "" "DEPENDS;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${QL_DEPENDS} ${QL_LIBS} Threads::Threads)
  # The layers above foundation call each other both ways; an unoptimised build keeps references
  # that a third pass through them is needed to resolve.
  set_property(TARGET ${name} PROPERTY LINK_INTERFACE_MULTIPLICITY 3)
endfunction()

# quovane_tests(LAYER DEPENDS lib...)
# One test program per folder below tests/LAYER (the folder's own .cpp files), each test case
# registered with ctest so that `ctest -j` runs them side by side.
function(quovane_tests layer)
  cmake_parse_arguments(QT "" "" "DEPENDS" ${ARGN})
  set(base ${CMAKE_CURRENT_SOURCE_DIR}/${layer})
  if(NOT EXISTS ${base})
    return()
  endif()
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${base}/*.cpp)
  set(dirs "")
  foreach(f ${all})
    get_filename_component(d ${f} DIRECTORY)
    list(APPEND dirs ${d})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  foreach(d ${dirs})
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${d})
    string(REPLACE "/" "_" exe "test_${rel}")
    file(GLOB sources CONFIGURE_DEPENDS ${d}/*.cpp)
    add_executable(${exe} ${sources})
    target_link_libraries(${exe} PRIVATE ${QT_DEPENDS} qvtestsupport GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300
                         ENVIRONMENT "QUOVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endforeach()
endfunction()
