# Runs imgcheck on a small PNG of the fuzz corpus (5 x 4, RGBA): the own reader without GDI+ and
# zlib writing the pixels out, then GDI+ reading that output back, timed; a file no reader takes
# fails, and wrong arguments are refused. Needs IMGCHECK, FIXTURE and WORK.
function(run expected_status expected_output)
  execute_process(COMMAND ${IMGCHECK} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL expected_status OR NOT output MATCHES "${expected_output}")
    message(FATAL_ERROR "imgcheck ${ARGN}: status ${status}, output '${output}' ${errors}"
                        " (wanted ${expected_status}, '${expected_output}')")
  endif()
endfunction()

set(out ${WORK}/imgcheck_out.png)
file(REMOVE ${out})
run(0 "^ok 10 1 5 4\n$" --no-gdiplus --no-zlib --profile win2000 --out ${out} ${FIXTURE})
if(NOT EXISTS ${out})
  message(FATAL_ERROR "imgcheck wrote no ${out}")
endif()
run(0 "^ok 10 1 5 4 [0-9]+\\.[0-9][0-9][0-9]\n$" --time 3 ${out})
run(0 "^ok 10 1 5 4\n$" --profile win95 ${out})

set(junk ${WORK}/imgcheck_junk.bin)
string(REPEAT "junk" 40 text)
file(WRITE ${junk} "${text}")
run(1 "^fail\n$" ${junk})
run(2 "^$" --profile win31 ${FIXTURE})
run(2 "^$" --time 0 ${FIXTURE})
file(REMOVE ${out} ${junk})
