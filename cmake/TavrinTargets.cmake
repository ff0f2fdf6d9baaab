# Strict warnings on our own targets only.
function(tavrin_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # QCoro/Qt headers under GCC 12 emit this for coroutine frames.
  target_compile_options(${target} PRIVATE -Wno-mismatched-new-delete)
endfunction()
