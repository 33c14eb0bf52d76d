# hs_subsystem(<name> DEPS <libs...> [UI_DEPS <libs...>])
# Builds hs_<name> from src/<name>/*.cpp (logic: QtCore/QtNetwork/QtGui at most) and, when src/<name>/ui
# exists, hs_<name>_ui from src/<name>/ui/*.cpp and *.ui (the windows).
function(hs_subsystem name)
  cmake_parse_arguments(HS "" "" "DEPS;UI_DEPS" ${ARGN})
  file(GLOB logic_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(logic_src)
    add_library(hs_${name} STATIC ${logic_src})
    target_include_directories(hs_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(hs_${name} PUBLIC ${HS_DEPS})
  else()
    add_library(hs_${name} INTERFACE)
    target_link_libraries(hs_${name} INTERFACE ${HS_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY HS_LOGIC_LIBRARIES hs_${name})
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/ui)
    file(GLOB ui_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.qrc)
    add_library(hs_${name}_ui STATIC ${ui_src})
    target_include_directories(hs_${name}_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/ui)
    set_target_properties(hs_${name}_ui PROPERTIES AUTOUIC_SEARCH_PATHS ${CMAKE_CURRENT_SOURCE_DIR}/ui)
    target_link_libraries(hs_${name}_ui PUBLIC hs_${name} Qt6::Widgets ${HS_UI_DEPS})
    set_property(GLOBAL APPEND PROPERTY HS_UI_LIBRARIES hs_${name}_ui)
  endif()
endfunction()

# hs_test(<name> DEPS <libs...>): tests/<name>/*.cpp -> hs_<name>_tests, discovered by CTest.
# The test main sets the headless platform itself (a list-valued ENVIRONMENT property does not survive
# gtest_discover_tests). A parameterised test's CTest name is its test name alone: the printed value of
# its parameter would carry the bytes of pointers, different in every build.
function(hs_test name)
  cmake_parse_arguments(HS "" "" "DEPS" ${ARGN})
  file(GLOB test_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.h)
  if(NOT test_src)
    return()
  endif()
  add_executable(hs_${name}_tests ${test_src})
  target_link_libraries(hs_${name}_tests PRIVATE hs_test_support ${HS_DEPS} GTest::gtest GTest::gmock)
  target_compile_definitions(hs_${name}_tests PRIVATE HS_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures")
  gtest_discover_tests(hs_${name}_tests
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()
