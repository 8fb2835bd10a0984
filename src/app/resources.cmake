# The application icon and the windows' pictures, compiled into the program as :/res/<file>.
# orvane_add_pictures(target) is also used by the tests, which load the same files the program does.
include_guard(GLOBAL)

function(orvane_add_pictures target)
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/res)
  qt_add_resources(${target} "orvane_res" PREFIX "/res" BASE ${dir}
    FILES ${dir}/orvane.ico ${dir}/binoculars.bmp ${dir}/close.png)
endfunction()
