# Runs the layer check on a small tree that breaks it twice and expects it to fail on both:
# cmake -DCHECK=QwLayerCheck.cmake -DMANIFEST=<fixture manifest> -P CheckFixture.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DMANIFEST=${MANIFEST} -P ${CHECK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
    message(FATAL_ERROR "the layer check passed a tree that breaks it:\n${out}")
endif()
foreach(expected
        "src/Features/Store: Store is of layer 3, whose modules live under src/Learner"
        "#include \"App/Roles/Role.h\": Records \\(layer 3\\) uses Roles \\(layer 6\\)")
    if(NOT out MATCHES "${expected}")
        message(FATAL_ERROR "the layer check did not report \"${expected}\":\n${out}")
    endif()
endforeach()
