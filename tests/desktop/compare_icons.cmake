# Draws the icons afresh and compares them, byte for byte, with the
# committed ones.
file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}")
execute_process(COMMAND "${GENERATOR}" "${OUTPUT}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "make_icons failed")
endif()
foreach(name kvr305-16.png kvr305-32.png kvr305-48.png kvr305-64.png kvr305-128.png kvr305-256.png kvr305.ico)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUTPUT}/${name}" "${COMMITTED}/${name}"
                    RESULT_VARIABLE differs)
    if(differs)
        message(FATAL_ERROR "${name} is not what tools/make_icons draws now: run it on app/icons")
    endif()
endforeach()
