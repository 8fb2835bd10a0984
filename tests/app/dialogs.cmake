# The search dialog tests: each dialog on a ledger of its own, and choosing through the main window.
# Included from tests/app/CMakeLists.txt.
if(TARGET orvane_dialogs)
  get_target_property(_dialogs_bin orvane_dialogs BINARY_DIR)
  add_library(orvane_dialogtest STATIC dialog_fixture.h dialog_fixture.cpp)
  # The tests reach the dialogs' controls through the generated ui_uCust.h and ui_uSales.h.
  target_include_directories(orvane_dialogtest PUBLIC
    ${CMAKE_CURRENT_SOURCE_DIR} ${_dialogs_bin}/orvane_dialogs_autogen/include)
  target_link_libraries(orvane_dialogtest PUBLIC orvane_dialogs orvane_datasets orvane_apptest Qt6::Test)
  add_dependencies(orvane_dialogtest orvane_dialogs_autogen)
  # Those headers are the dialogs' own; the tests must not generate copies of them.
  set(_no_uic AUTOUIC OFF)

  foreach(_test ucust_test usales_test)
    add_executable(app_${_test} ${_test}.cpp)
    target_link_libraries(app_${_test} PRIVATE orvane_dialogtest)
    set_target_properties(app_${_test} PROPERTIES ${_no_uic})
    gtest_discover_tests(app_${_test}
      TEST_PREFIX "app."
      NO_PRETTY_VALUES
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 120)
  endforeach()

  if(TARGET orvane_app AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/choose_test.cpp)
    add_executable(app_choose_test choose_test.cpp)
    target_link_libraries(app_choose_test PRIVATE orvane_app orvane_dialogtest)
    target_include_directories(app_choose_test PRIVATE ${_dialogs_bin}/orvane_app_autogen/include)
    set_target_properties(app_choose_test PROPERTIES ${_no_uic})
    gtest_discover_tests(app_choose_test
      TEST_PREFIX "app."
      NO_PRETTY_VALUES
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 120)
  endif()
endif()
